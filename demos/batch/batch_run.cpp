#include "batch_run.h"

#include <QFile>
#include <QFileInfo>
#include <new>
#include <vector>

#include "engine/vyx.h"

namespace sheafer {
namespace {

enum class PhotoResult { Done, Unread, Unprocessed, Unsaved, CutShort };

PhotoResult ProcessPhoto(const QString& photo, const QString& output) {
    const QByteArray path = QFile::encodeName(photo);
    int32_t width = 0;
    int32_t height = 0;
    // A photo whose size cannot be read is skipped: there is nothing to allocate.
    if (VYX_GetJPGImageDimensions(path.constData(), &width, &height) != 1 || width <= 0 || height <= 0) {
        return PhotoResult::Unread;
    }
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    } catch (const std::bad_alloc&) {
        return PhotoResult::Unprocessed;  // a size no memory holds
    }
    if (VYX_LoadJPGImage(path.constData(), pixels.data()) != 1) return PhotoResult::Unread;
    if (VYX_ExecuteScriptOnImage(pixels.data(), width, height) != 1) return PhotoResult::Unprocessed;
    const QByteArray out = QFile::encodeName(output);
    if (VYX_SaveJPGImage(out.constData(), pixels.data(), width, height) != 1) return PhotoResult::Unsaved;
    return VYX_GetWorkReport(nullptr, nullptr) == 1 ? PhotoResult::CutShort : PhotoResult::Done;
}

}  // namespace

QString WithSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString OutputPath(const QString& outputFolder, const QString& photo) {
    return WithSeparator(outputFolder) + QStringLiteral("output-") + QFileInfo(photo).fileName();
}

BatchOutcome RunBatch(const BatchJob& job, const std::function<void(int, int)>& progress,
                      const std::atomic<bool>& stop) {
    BatchOutcome outcome;
    outcome.photoCount = static_cast<int>(job.photos.size());
    VYX_Initialize();
    const QByteArray script = QFile::encodeName(job.script);
    outcome.scriptLoaded = VYX_LoadScriptFromFile(script.constData()) == 1;
    // Without the script every photo would be written back unchanged.
    for (int i = 0; outcome.scriptLoaded && i < outcome.photoCount && !stop; ++i) {
        progress(i + 1, outcome.photoCount);
        const QString& photo = job.photos[i];
        switch (ProcessPhoto(photo, OutputPath(job.outputFolder, photo))) {
            case PhotoResult::Done: break;
            case PhotoResult::Unread: outcome.unread << photo; break;
            case PhotoResult::Unprocessed: outcome.unprocessed << photo; break;
            case PhotoResult::Unsaved: outcome.unsaved << photo; break;
            case PhotoResult::CutShort: outcome.cutShort << photo; break;
        }
    }
    VYX_Finish();
    return outcome;
}

BatchRunner::~BatchRunner() { stop(); }

void BatchRunner::stop() {
    if (!thread_) return;
    stop_ = true;
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

bool BatchRunner::start(const BatchJob& job) {
    if (thread_) return false;
    stop_ = false;
    thread_ = QThread::create([this, job] {
        outcome_ = RunBatch(job, [this](int number, int count) { emit progress(number, count); }, stop_);
    });
    connect(thread_, &QThread::finished, this, &BatchRunner::threadDone);
    thread_->start();
    return true;
}

void BatchRunner::threadDone() {
    if (!thread_) return;  // stopped and waited for already
    thread_->wait();  // finished() comes just before the thread ends
    delete thread_;
    thread_ = nullptr;
    emit finished(outcome_);
}

}  // namespace sheafer
