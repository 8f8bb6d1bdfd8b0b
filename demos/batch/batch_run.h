// One batch: a script applied to photos, each result written as JPEG.
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>

namespace sheafer {

struct BatchJob {
    QString script;
    QStringList photos;
    QString outputFolder;  // ends with "/"
};

struct BatchOutcome {
    bool scriptLoaded = false;
    int photoCount = 0;
    QStringList unread;       // photos that could not be read
    QStringList unprocessed;  // photos read but too large to run the script over
    QStringList unsaved;      // photos whose result could not be written
    QStringList cutShort;     // written, but the work limit cut the script's run short
};

// "output-" + the photo's own file name, in the output folder.
QString OutputPath(const QString& outputFolder, const QString& photo);

// The folder with one "/" at its end.
QString WithSeparator(const QString& folder);

// Runs the job through the library on the calling thread. progress(i, n) is
// called before photo i (1-based) of n; stop is checked between photos.
BatchOutcome RunBatch(const BatchJob& job, const std::function<void(int, int)>& progress,
                      const std::atomic<bool>& stop);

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
    void finished(const sheafer::BatchOutcome& outcome);

private:
    void threadDone();

    QThread* thread_ = nullptr;
    std::atomic<bool> stop_{false};
    BatchOutcome outcome_;
};

}  // namespace sheafer
