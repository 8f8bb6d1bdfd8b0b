/*
 * Renders scripts on a single worker thread and reports back through signals. request puts the
 * newest job into the one pending slot, and runOnEngine queues tasks. The work loop takes tasks
 * before any pending render and marks running_ until each finishes, which is what idle reads.
 * render loads the script into a new engine and either applies it over a photo or executes it at
 * the script's size, then emits rendered, failed or cutShort. renderFrameBatch steps one word per
 * frame and stops when latestBatch_ no longer matches its batch.
 */
#include "renderer.h"

#include <chrono>
#include <cstring>

#include "commands.h"
#include "engine/vyx.h"

namespace studio {
namespace {

// Engine error text is read as local 8-bit.
QString LastError(const vyx_engine* engine) { return QString::fromLocal8Bit(vyx_engine_last_error(engine)); }

}  // namespace

QImage ImageFromPixels(const std::vector<uint8_t>& pixels, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // Format_RGB32 wants 0xFF in the fourth byte, which the engine uses for its own ends.
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        // Rows are packed at width × 4 bytes with no padding, so pixels must hold at least width ×
        // height × 4 bytes. The cast to size_t keeps the offset from overflowing int.
        const uint8_t* from = pixels.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            uint32_t p;
            // memcpy reads four bytes without needing an aligned uint32_t in the byte buffer. On a
            // little-endian machine, B, G, R land in the low three bytes, as QRgb expects.
            std::memcpy(&p, from + x * 4, 4);
            row[x] = p | 0xFF000000u;
        }
    }
    return image;
}

// thread_ is declared last, so the worker starts only after the mutex, the queues and workLimit_
// exist.
Renderer::Renderer() : workLimit_(vyxdemos::WorkLimitFromEnvironment()), thread_([this] { work(); }) {}

Renderer::~Renderer() {
    // Cutting the batch first lets a running frame batch stop after its current frame, so join
    // does not wait for the whole batch. Queued tasks and any pending render are dropped, because
    // work breaks on stop_ before taking them.
    cancelFrames();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

uint64_t Renderer::request(std::vector<uint8_t> vys, std::shared_ptr<const vyx::tool::Image> photo) {
    uint64_t number;
    {
        std::lock_guard lock(mutex_);
        // Request numbers start at 1 and only grow, so a larger number is always the newer
        // request.
        number = ++requested_;
        pending_ = RenderJob{number, std::move(vys), std::move(photo)};
    }
    wake_.notify_one();
    return number;
}

uint64_t Renderer::lastRequested() const {
    std::lock_guard lock(mutex_);
    return requested_;
}

bool Renderer::idle() const {
    std::lock_guard lock(mutex_);
    // running_ covers the time between taking work out of the queue and finishing it, when both
    // queues are already empty.
    return !pending_ && tasks_.empty() && !running_;
}

void Renderer::runOnEngine(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void Renderer::renderFrames(quint64 batch, std::vector<uint8_t> vys, int record, int word, int step, int count) {
    // latestBatch_ is set here, on the caller's thread, before the task is queued. A batch already
    // rendering sees the change at its next frame check and stops.
    latestBatch_ = batch;
    runOnEngine([this, batch, vys = std::move(vys), record, word, step, count] {
        renderFrameBatch(batch, vys, record, word, step, count);
    });
}

// Every render and every batch of frames gets a fresh engine, so a picture is
// the one `vyx` gives for the script, whatever was rendered before it.
vyxdemos::OwnEngine Renderer::newEngine() const { return vyxdemos::NewOwnEngine(workLimit_); }

void Renderer::renderFrameBatch(quint64 batch, const std::vector<uint8_t>& vys, int record, int word, int step,
                                int count) {
    const vyxdemos::OwnEngine engine = newEngine();
    vyx_engine* e = engine.get();
    int32_t width = 0, height = 0, base = 0;
    // Any setup failure returns without a signal, so the batch gives no frames.
    if (!e || vyx_engine_load(e, vys.data(), vys.size()) != VYX_STATUS_OK ||
        vyx_engine_init_buffers(e, 0, 0) != VYX_STATUS_OK ||
        vyx_engine_script_size(e, &width, &height) != VYX_STATUS_OK ||
        vyx_engine_get_word(e, record, word, &base) != VYX_STATUS_OK) {
        return;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    // The check runs before each frame, so a newer batch or cancelFrames stops this one within one
    // frame.
    for (int n = 1; n <= count && latestBatch_ == batch; ++n) {
        vyx_engine_set_word(e, record, word, vyx::tool::WordOfFrame(base, step, n));
        vyx_engine_execute(e, pixels.data());
        // A new QImage is made each frame, so the emitted image does not share the reused pixels
        // buffer.
        emit frameRendered(batch, n, ImageFromPixels(pixels, width, height));
    }
}

void Renderer::work() {
    for (;;) {
        RenderJob job;
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            // The predicate guards against spurious wakeups and covers work that arrived before
            // the wait.
            wake_.wait(lock, [this] { return stop_ || pending_ || !tasks_.empty(); });
            if (stop_) break;
            // Tasks go first, so a frame batch or other engine task runs ahead of a waiting
            // render.
            if (!tasks_.empty()) {
                task = std::move(tasks_.front());
                tasks_.pop_front();
            } else {
                job = std::move(*pending_);
                // Emptying the slot lets a request made during this render wait as the next job.
                pending_.reset();
            }
            running_ = true;
        }
        // The work runs outside the lock, so request and runOnEngine never block on a render.
        if (task) {
            task();
        } else {
            render(job);
        }
        std::lock_guard lock(mutex_);
        running_ = false;
    }
}

void Renderer::render(const RenderJob& job) {
    // The time includes making the engine and loading the script.
    const auto start = std::chrono::steady_clock::now();
    const vyxdemos::OwnEngine engine = newEngine();
    vyx_engine* e = engine.get();
    if (!e) {
        // An engine that could not be made is reported as out of memory.
        emit failed(job.number, QStringLiteral("Not rendered: %1.").arg(vyx_status_text(VYX_STATUS_OUT_OF_MEMORY)));
        return;
    }
    if (vyx_engine_load(e, job.vys.data(), job.vys.size()) != VYX_STATUS_OK) {
        emit failed(job.number, QStringLiteral("The engine does not load this script: %1.").arg(LastError(e)));
        return;
    }
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
    int status;
    if (job.photo) {
        width = job.photo->width;
        height = job.photo->height;
        // The photo's pixels are copied, so the shared photo stays as it was; the output has the
        // photo's size.
        pixels = job.photo->pixels;
        status = vyx_engine_apply(e, pixels.data(), width, height);
    } else {
        status = vyx_engine_init_buffers(e, 0, 0);
        if (status == VYX_STATUS_OK) {
            vyx_engine_script_size(e, &width, &height);
            pixels.resize(static_cast<size_t>(width) * height * 4);
            status = vyx_engine_execute(e, pixels.data());
        }
    }
    // A run the work limit cut short still gives its picture, shown as incomplete.
    if (status != VYX_STATUS_OK && status != VYX_STATUS_WORK_LIMIT) {
        emit failed(job.number, QStringLiteral("Not rendered: %1.").arg(LastError(e)));
        return;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The engine's bytes are copied here, before ImageFromPixels forces the fourth byte in its own
    // copy.
    const QByteArray raw(reinterpret_cast<const char*>(pixels.data()), static_cast<qsizetype>(pixels.size()));
    emit rendered(job.number, ImageFromPixels(pixels, width, height), raw, ms);
    if (status == VYX_STATUS_WORK_LIMIT) {
        int32_t cutRecord = -1, cutEffectId = 0;
        // If the report fills nothing, cutRecord stays -1 and cutEffectId stays 0.
        vyx_engine_work_report(e, &cutRecord, &cutEffectId);
        emit cutShort(job.number, cutRecord, cutEffectId);
    }
}

}  // namespace studio
