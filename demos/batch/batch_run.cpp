/*
 * Runs one script over a list of JPEG photos and sorts each photo as done, failed or cut short by
 * the work limit. RunBatch makes an engine of its own, loads the script once, then calls
 * ProcessPhoto for each photo until the list ends or the stop flag is set. BatchRunner runs
 * RunBatch on a QThread it creates for each batch, and the thread stores its result in outcome_.
 * Once the thread has ended, threadDone deletes it on the runner's own thread and emits finished
 * with that result. stop instead sets the flag, waits and deletes the thread, and no finished
 * signal follows.
 */
#include "batch_run.h"

#include <QFile>
#include <QFileInfo>
#include <new>
#include <vector>

#include "demos/own_engine.h"
#include "engine/vyx.h"

namespace sheafer {
namespace {

// What a failed call said, as the user reads it.
QString LastError(const vyx_engine* engine) { return QString::fromLocal8Bit(vyx_engine_last_error(engine)); }

// Done carries an empty reason. The other two kinds carry the text that RunBatch files under the
// photo.
struct PhotoResult {
    enum Kind { Done, Failed, CutShort } kind;
    QString reason;
};

PhotoResult Failure(const vyx_engine* engine) { return {PhotoResult::Failed, LastError(engine)}; }

// The steps run in order: size, buffer, load, apply and save. The first step that fails returns
// the engine's error, and no later step runs.
PhotoResult ProcessPhoto(vyx_engine* engine, const QString& photo, const QString& output) {
    const QByteArray path = QFile::encodeName(photo);
    int32_t width = 0;
    int32_t height = 0;
    if (vyx_engine_jpeg_size_file(engine, path.constData(), &width, &height) != VYX_STATUS_OK) return Failure(engine);
    std::vector<uint8_t> pixels;
    try {
        // The buffer holds 4 bytes per pixel, multiplied in size_t. For example, a 4000 x 3000
        // photo needs 48,000,000 bytes.
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    } catch (const std::bad_alloc&) {
        return {PhotoResult::Failed, QStringLiteral("out of memory for its %1 x %2 pixels").arg(width).arg(height)};
    }
    if (vyx_engine_load_jpeg_file(engine, path.constData(), pixels.data(), width, height) != VYX_STATUS_OK) {
        return Failure(engine);
    }
    // A run the work limit cut short still hands over its image, which is written.
    const int applied = vyx_engine_apply(engine, pixels.data(), width, height);
    if (applied != VYX_STATUS_OK && applied != VYX_STATUS_WORK_LIMIT) return Failure(engine);
    // The error is read before saving, so a cut-short run reports the apply step's reason rather
    // than anything the save call sets.
    const QString cut = LastError(engine);
    const QByteArray out = QFile::encodeName(output);
    if (vyx_engine_save_jpeg(engine, out.constData(), pixels.data(), width, height) != VYX_STATUS_OK) {
        return Failure(engine);
    }
    return applied == VYX_STATUS_WORK_LIMIT ? PhotoResult{PhotoResult::CutShort, cut}
                                            : PhotoResult{PhotoResult::Done, {}};
}

// The engine's hook passes the JPEG library's messages on to the batch's sink.
void PassMessage(const char* caption, const char* text, void* context) {
    (*static_cast<const MessageSink*>(context))(QString::fromUtf8(caption), QString::fromLocal8Bit(text));
}

}  // namespace

QString WithSeparator(const QString& folder) {
    // Only "/" is checked. "out" becomes "out/", while "out/" is left as it is.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString OutputPath(const QString& outputFolder, const QString& photo) {
    // For example, the folder "out" and the photo "/in/a.jpg" give "out/output-a.jpg".
    return WithSeparator(outputFolder) + QStringLiteral("output-") + QFileInfo(photo).fileName();
}

BatchOutcome RunBatch(const BatchJob& job, const std::function<void(int, int)>& progress, const std::atomic<bool>& stop,
                      const MessageSink& message) {
    BatchOutcome outcome;
    outcome.photoCount = static_cast<int>(job.photos.size());
    const vyxdemos::OwnEngine engine = vyxdemos::NewOwnEngine(job.workLimit);
    // An engine that cannot be made leaves scriptLoaded false, so the report shows the
    // out-of-memory text as the script's load error.
    if (!engine) {
        outcome.scriptError = QString::fromUtf8(vyx_status_text(VYX_STATUS_OUT_OF_MEMORY));
        return outcome;
    }
    // The hook holds a pointer to message, a reference that lives until RunBatch returns and so
    // outlasts the engine's use of it.
    vyx_engine_set_message_hook(engine.get(), &PassMessage, const_cast<MessageSink*>(&message));
    const QByteArray script = QFile::encodeName(job.script);
    outcome.scriptLoaded = vyx_engine_load_file(engine.get(), script.constData()) == VYX_STATUS_OK;
    if (!outcome.scriptLoaded) outcome.scriptError = LastError(engine.get());
    // Without the script every photo would be written back unchanged.
    for (int i = 0; outcome.scriptLoaded && i < outcome.photoCount && !stop; ++i) {
        progress(i + 1, outcome.photoCount);
        const QString& photo = job.photos[i];
        const PhotoResult result = ProcessPhoto(engine.get(), photo, OutputPath(job.outputFolder, photo));
        switch (result.kind) {
            case PhotoResult::Done: break;
            case PhotoResult::Failed: outcome.failed << PhotoNote{photo, result.reason}; break;
            case PhotoResult::CutShort: outcome.cutShort << PhotoNote{photo, result.reason}; break;
        }
    }
    return outcome;
}

BatchRunner::~BatchRunner() { stop(); }

void BatchRunner::stop() {
    if (!thread_) return;
    // The flag is seen only between photos, so wait() lasts until the photo at hand is done.
    // outcome_ is then left unused.
    stop_ = true;
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

bool BatchRunner::start(const BatchJob& job) {
    if (thread_) return false;
    stop_ = false;
    // The lambda copies the job, so the caller's BatchJob may go away once start returns.
    thread_ = QThread::create([this, job] {
        outcome_ = RunBatch(
            job, [this](int number, int count) { emit progress(number, count); }, stop_,
            [this](const QString& caption, const QString& text) { emit libraryMessage(caption, text); });
    });
    // QThread::finished is emitted on the batch thread, and this object lives on the owning
    // thread, so threadDone runs there.
    connect(thread_, &QThread::finished, this, &BatchRunner::threadDone);
    thread_->start();
    return true;
}

void BatchRunner::threadDone() {
    if (!thread_) return;  // stopped and waited for already
    thread_->wait();  // finished() comes just before the thread ends
    delete thread_;
    thread_ = nullptr;
    // thread_ is cleared before the signal, so busy() is already false and a handler may start the
    // next batch.
    emit finished(outcome_);
}

}  // namespace sheafer
