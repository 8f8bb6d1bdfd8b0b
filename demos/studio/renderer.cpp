#include "renderer.h"

#include <chrono>
#include <cstring>

#include "commands.h"
#include "engine/vyx.h"

namespace studio {

QImage ImageFromPixels(const std::vector<uint8_t>& pixels, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // Format_RGB32 wants 0xFF in the fourth byte, which the engine uses for its own ends.
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        const uint8_t* from = pixels.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            uint32_t p;
            std::memcpy(&p, from + x * 4, 4);
            row[x] = p | 0xFF000000u;
        }
    }
    return image;
}

Renderer::Renderer() : thread_([this] { work(); }) {}

Renderer::~Renderer() {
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
    latestBatch_ = batch;
    runOnEngine([this, batch, vys = std::move(vys), record, word, step, count] {
        renderFrameBatch(batch, vys, record, word, step, count);
    });
}

void Renderer::renderFrameBatch(quint64 batch, const std::vector<uint8_t>& vys, int record, int word, int step,
                                int count) {
    VYX_Initialize();
    int32_t header[25] = {};
    if (VYX_ReadScriptHeaderFromMemory(vys.data(), header) && VYX_LoadScriptFromMemory(vys.data()) &&
        header[4] > 0 && header[5] > 0 && VYX_InitBuffers() == 1) {
        std::vector<uint8_t> pixels(static_cast<size_t>(header[4]) * header[5] * 4);
        const int32_t base = VYX_GetEffectValue(record, word);
        for (int n = 1; n <= count && latestBatch_ == batch; ++n) {
            VYX_SetEffectValue(record, word, vyx::tool::WordOfFrame(base, step, n));
            VYX_ExecuteScript(pixels.data());
            emit frameRendered(batch, n, ImageFromPixels(pixels, header[4], header[5]));
        }
    }
    VYX_Finish();
}

void Renderer::work() {
    for (;;) {
        RenderJob job;
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || pending_ || !tasks_.empty(); });
            if (stop_) break;
            if (!tasks_.empty()) {
                task = std::move(tasks_.front());
                tasks_.pop_front();
            } else {
                job = std::move(*pending_);
                pending_.reset();
            }
            running_ = true;
        }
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
    const auto start = std::chrono::steady_clock::now();
    VYX_Initialize();
    int32_t header[25] = {};
    if (!VYX_ReadScriptHeaderFromMemory(job.vys.data(), header) || !VYX_LoadScriptFromMemory(job.vys.data())) {
        emit failed(job.number, QStringLiteral("The engine does not load this script."));
        return;
    }
    std::vector<uint8_t> pixels;
    int width, height;
    bool ran;
    if (job.photo) {
        width = job.photo->width;
        height = job.photo->height;
        pixels = job.photo->pixels;
        ran = VYX_ExecuteScriptOnImage(pixels.data(), width, height) == 1;
    } else {
        width = header[4];
        height = header[5];
        ran = width > 0 && height > 0 && VYX_InitBuffers() == 1;
        if (ran) {
            pixels.resize(static_cast<size_t>(width) * height * 4);
            VYX_ExecuteScript(pixels.data());
        }
    }
    int32_t cutRecord = -1, cutEffectId = 0;
    const bool cut = ran && VYX_GetWorkReport(&cutRecord, &cutEffectId) == 1;
    VYX_Finish();
    if (!ran) {
        emit failed(job.number, QStringLiteral("The engine could not allocate the image buffers."));
        return;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const QByteArray raw(reinterpret_cast<const char*>(pixels.data()), static_cast<qsizetype>(pixels.size()));
    emit rendered(job.number, ImageFromPixels(pixels, width, height), raw, ms);
    if (cut) emit cutShort(job.number, cutRecord, cutEffectId);
}

}  // namespace studio
