// One batch: a script applied to photos, each result written as JPEG.
#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>

namespace sheafer {

struct BatchJob {
    QString script;
    QStringList photos;
    QString outputFolder;  // ends with "/"
    int64_t workLimit = 0;  // as vyx_engine_set_work_limit
};

// A photo and what the engine said of it.
struct PhotoNote {
    QString photo;
    QString reason;
};

struct BatchOutcome {
    bool scriptLoaded = false;
    QString scriptError;  // why the script did not load
    int photoCount = 0;
    QList<PhotoNote> failed;    // no result written
    QList<PhotoNote> cutShort;  // written, but the work limit cut the script's run short
};

// "output-" + the photo's own file name, in the output folder.
QString OutputPath(const QString& outputFolder, const QString& photo);

// The folder with one "/" at its end.
QString WithSeparator(const QString& folder);

// The JPEG library's messages: caption and text.
using MessageSink = std::function<void(const QString& caption, const QString& text)>;

// Runs the job on the calling thread with an engine of its own. progress(i, n)
// is called before photo i (1-based) of n; stop is checked between photos.
BatchOutcome RunBatch(const BatchJob& job, const std::function<void(int, int)>& progress, const std::atomic<bool>& stop,
                      const MessageSink& message);

// Runs one batch at a time on a thread of its own; the signals arrive on the
// thread that owns the runner.
class BatchRunner : public QObject {
    Q_OBJECT

public:
    ~BatchRunner() override;
    bool busy() const { return thread_ != nullptr; }
    // Starts the job; false when a batch is still running.
    bool start(const BatchJob& job);
    // Stops a running batch after the photo at hand and waits for it.
    void stop();

signals:
    void progress(int number, int count);
    // The JPEG library's messages, from the batch thread.
    void libraryMessage(const QString& caption, const QString& text);
    void finished(const sheafer::BatchOutcome& outcome);

private:
    void threadDone();

    QThread* thread_ = nullptr;
    std::atomic<bool> stop_{false};
    BatchOutcome outcome_;
};

}  // namespace sheafer
