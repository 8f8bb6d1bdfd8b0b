// Renders scripts on one worker thread, with engines of its own rather than
// the library's process-wide engine. A request made while a render runs
// replaces any request still waiting, so edits never queue up work; each
// result carries the number of its request, and the window shows only the
// newest. The work limit is VYX_WORK_LIMIT's when the renderer is made.
#pragma once
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "demos/own_engine.h"
#include "image_input.h"

namespace studio {

struct RenderJob {
    uint64_t number = 0;
    std::vector<uint8_t> vys;
    // Run the script over this photo (its own size) when it has pixels.
    std::shared_ptr<const vyx::tool::Image> photo;
};

class Renderer : public QObject {
    Q_OBJECT
public:
    Renderer();
    ~Renderer() override;

    // Queues a render in place of any waiting one; returns its number.
    uint64_t request(std::vector<uint8_t> vys, std::shared_ptr<const vyx::tool::Image> photo);
    uint64_t lastRequested() const;
    // True when nothing waits or runs.
    bool idle() const;

    // Runs `task` on the renderer's thread, ahead of any waiting render.
    void runOnEngine(std::function<void()> task);
    // Renders frames 1 .. count of the script with word `word` of record
    // `record` raised by (n - 1) x step in frame n, as `vyx animate` does.
    // A later batch cuts an earlier one short.
    void renderFrames(quint64 batch, std::vector<uint8_t> vys, int record, int word, int step, int count);
    // Cuts short the batch now rendering.
    void cancelFrames() { latestBatch_ = 0; }

signals:
    // From the worker thread; connections to window objects are queued.
    // `pixels` are the engine's own bytes (the fourth byte as it left it).
    void rendered(quint64 number, QImage image, QByteArray pixels, double milliseconds);
    // The engine's reason, in a sentence.
    void failed(quint64 number, QString message);
    // After `rendered`: the work limit stopped the run at this record.
    void cutShort(quint64 number, int record, int effectId);
    void frameRendered(quint64 batch, int frame, QImage image);

private:
    vyxdemos::OwnEngine newEngine() const;
    void work();
    void render(const RenderJob& job);
    void renderFrameBatch(quint64 batch, const std::vector<uint8_t>& vys, int record, int word, int step, int count);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<RenderJob> pending_;
    std::deque<std::function<void()>> tasks_;
    std::atomic<quint64> latestBatch_{0};
    const int64_t workLimit_;
    uint64_t requested_ = 0;
    bool running_ = false;
    bool stop_ = false;
    std::thread thread_;
};

// The pixels as the engine holds them (B, G, R, fourth byte) as an image.
QImage ImageFromPixels(const std::vector<uint8_t>& pixels, int width, int height);

}  // namespace studio
