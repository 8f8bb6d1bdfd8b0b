// The animation dock: frames of one word moving by a step, rendered ahead on
// the renderer's thread and played in the preview, or exported through the
// `vyx animate` code as numbered PNGs or an animated WebP.
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QTimer>
#include <climits>
#include <functional>

#include "commands.h"
#include "engine/script_format.h"
#include "studio_text.h"
#include "studio_window.h"

namespace studio {
namespace {

// `vyx animate` reads its script from a file: the document goes to a
// temporary one, which the caller removes.
bool WriteTemporaryScript(const Document& doc, QString& path, QString& why) {
    // Compiles the document and writes its bytes to a new temporary file; the steps run in order
    // and stop at the first failure. When compiling fails, `error` holds the reason; when only
    // opening or writing fails, `error` stays empty and the generic text is used.
    std::vector<uint8_t> vys;
    std::string error;
    QTemporaryFile script(QDir::tempPath() + QStringLiteral("/vyx-studio-XXXXXX.vys"));
    const bool written = DocumentVys(doc, vys, error) && script.open() &&
                         script.write(reinterpret_cast<const char*>(vys.data()), static_cast<qint64>(vys.size())) ==
                             static_cast<qint64>(vys.size());
    if (!written) {
        why = error.empty() ? QStringLiteral("cannot write a temporary file") : QString::fromStdString(error);
        return false;
    }
    // Without this, the QTemporaryFile destructor would delete the file at return, before `vyx
    // animate` reads it. The destructor still closes the file, flushing the written bytes, so the
    // path is complete once this returns.
    script.setAutoRemove(false);
    path = script.fileName();
    return true;
}

// Copies the animation by value into the tool's options, so a later change in the dock cannot
// alter an export already handed to the engine.
vyx::tool::AnimateOptions AnimateOptionsOf(const StudioWindow::Animation& a, const QString& script,
                                           const QString& output) {
    vyx::tool::AnimateOptions o;
    o.script = script.toStdString();
    o.record = a.record;
    o.word = a.word;
    o.step = a.step;
    o.frames = a.frames;
    o.fps = a.fps;
    o.output = output.toStdString();
    o.quiet = true;
    return o;
}

}  // namespace

void StudioWindow::buildAnimationDock() {
    auto* panel = new QWidget;
    auto* form = new QFormLayout(panel);
    const auto spin = [form](const QString& label, int low, int high, int value, const QString& name) {
        auto* box = new QSpinBox;
        box->setRange(low, high);
        box->setValue(value);
        box->setObjectName(name);
        form->addRow(label, box);
        return box;
    };
    // The spin ranges only bound what can be typed; whether the record and word exist in the
    // current document is checked later by animationFits.
    animRecord_ = spin(tr("Record"), 0, vyx::kMaxRecords - 1, animation_.record, QStringLiteral("anim-record"));
    animWord_ = spin(tr("Word"), 3, 19, animation_.word, QStringLiteral("anim-word"));
    animStep_ = spin(tr("Step per frame"), INT_MIN, INT_MAX, animation_.step, QStringLiteral("anim-step"));
    animFrames_ = spin(tr("Frames"), 1, 1000, animation_.frames, QStringLiteral("anim-frames"));
    animFps_ = spin(tr("Frames per second"), 1, 100, animation_.fps, QStringLiteral("anim-fps"));
    form->addRow(buildAnimationButtons());
    auto* dock = new QDockWidget(tr("Animation"), this);
    dock->setObjectName(QStringLiteral("animation"));
    dock->setWidget(panel);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    // The dock starts hidden; the View menu's toggle action is the way to show it.
    dock->hide();
    viewMenu_->addSeparator();
    viewMenu_->addAction(dock->toggleViewAction());
}

// Each button first takes the dock's numbers as the animation.
QLayout* StudioWindow::buildAnimationButtons() {
    auto* buttons = new QHBoxLayout;
    const struct {
        QString text;
        std::function<void()> run;
    } actions[] = {
        {tr("Play"), [this] { playAnimation(); }},
        {tr("Stop"), [this] { stopAnimation(); }},
        {tr("PNGs…"),
         [this] {
             const QString dir = QFileDialog::getExistingDirectory(this, tr("Folder for the numbered frames"));
             if (!dir.isEmpty()) exportAnimation(dir);
         }},
        {tr("WebP…"),
         [this] {
             const QString path =
                 QFileDialog::getSaveFileName(this, tr("Animated WebP"), QString(), tr("WebP (*.webp)"));
             if (!path.isEmpty()) exportAnimation(path);
         }},
    };
    // Every button first stores the five spin values through setAnimation and then runs its
    // action. `run` is copied into the slot because `actions` is a local array that is gone once
    // this returns.
    for (const auto& a : actions) {
        auto* b = new QPushButton(a.text);
        connect(b, &QPushButton::clicked, this, [this, run = a.run] {
            setAnimation({animRecord_->value(), animWord_->value(), animStep_->value(), animFrames_->value(),
                          animFps_->value()});
            run();
        });
        buttons->addWidget(b);
    }
    return buttons;
}

// Rendered frames depend on record, word, step and frame count only, so a change of fps alone
// keeps the cached frames.
void StudioWindow::setAnimation(const Animation& a) {
    const bool same = a.record == animation_.record && a.word == animation_.word && a.step == animation_.step &&
                      a.frames == animation_.frames;
    animation_ = a;
    for (auto [box, value] : {std::pair{animRecord_, a.record}, {animWord_, a.word}, {animStep_, a.step},
                              {animFrames_, a.frames}, {animFps_, a.fps}}) {
        // Blocks valueChanged while the boxes are set from the animation.
        const QSignalBlocker block(box);
        box->setValue(value);
    }
    // Otherwise the cached frames no longer match: playback stops, the renderer's pending frames
    // are cancelled and the cache is emptied, so the next play renders again.
    if (!same) {
        stopAnimation();
        renderer_->cancelFrames();
        frames_.clear();
    }
}

// Image records allow words 4 to 12; other records allow 3 to their last word. For example, a
// record of 8 words allows 3 to 7.
bool StudioWindow::animationFits(QString& why) const {
    const int count = static_cast<int>(doc_.records.size());
    if (animation_.record < 0 || animation_.record >= count) {
        why = tr("The script has no record %1 (it has %2, numbered from 0).").arg(animation_.record).arg(count);
        return false;
    }
    const StudioRecord& r = doc_.records[animation_.record];
    const bool image = vyx::CarriesImage(r.id());
    const int first = image ? 4 : 3, last = image ? 12 : static_cast<int>(r.words.size()) - 1;
    if (animation_.word < first || animation_.word > last) {
        why = tr("Record %1 (%2) has words %3 to %4.")
                  .arg(animation_.record)
                  .arg(KindName(r.id()))
                  .arg(first)
                  .arg(last);
        return false;
    }
    return true;
}

void StudioWindow::renderAnimationFrames() {
    std::vector<uint8_t> vys;
    std::string error;
    if (!DocumentVys(doc_, vys, error)) return showMessage(tr("Cannot animate"), QString::fromStdString(error));
    frames_.clear();
    // The batch number is bumped before the request, so showFrame drops any frame still arriving
    // from an earlier batch.
    renderer_->renderFrames(++batch_, std::move(vys), animation_.record, animation_.word, animation_.step,
                            animation_.frames);
}

void StudioWindow::playAnimation() {
    QString why;
    if (!animationFits(why)) return showMessage(tr("Cannot animate"), why);
    // Frames are rendered only when none are cached; otherwise playback reuses them.
    if (frames_.isEmpty()) renderAnimationFrames();
    // Starting at -1 makes the first timer tick show frame 0.
    playFrame_ = -1;
    // The interval is 1000 / fps milliseconds, for example 40 ms at 25 fps; the max keeps the
    // divisor at least 1.
    playTimer_->start(1000 / std::max(1, animation_.fps));
}

void StudioWindow::stopAnimation() {
    playTimer_->stop();
    playFrame_ = -1;
    updatePreview();
}

bool StudioWindow::playing() const { return playTimer_->isActive(); }

// Frames are numbered from 1, so frame n is taken only when exactly n - 1 are already held.
void StudioWindow::showFrame(quint64 batch, int frame, const QImage& image) {
    // Frames arrive in order; those of a batch given up are dropped.
    if (batch != batch_ || frame != frames_.size() + 1) return;
    frames_.append(image);
}

void StudioWindow::advanceFrame() {
    if (frames_.isEmpty()) return;
    // Wait at the last frame rendered so far until the rest arrive.
    const bool all = frames_.size() == animation_.frames;
    // For example, with 10 frames wanted and 4 received, playback stays on index 3 until more
    // arrive. Once all 10 are present, index 9 wraps to 0.
    playFrame_ = playFrame_ + 1 < frames_.size() ? playFrame_ + 1 : (all ? 0 : frames_.size() - 1);
    updatePreview();
}

void StudioWindow::exportAnimation(const QString& output) {
    QString why, script;
    if (!animationFits(why) || !WriteTemporaryScript(doc_, script, why)) {
        showMessage(tr("Cannot export the animation"), why);
        // On failure the user sees the message and listeners still get animationExported(false).
        return emit animationExported(false, why);
    }
    renderer_->runOnEngine([this, o = AnimateOptionsOf(animation_, script, output)] {
        std::string reason;
        const int status = vyx::tool::Animate(o, reason);
        // The temporary script is removed whatever Animate returned.
        QFile::remove(QString::fromStdString(o.script));
        // The temporary file means nothing to the user: name the script instead.
        const QString text = QString::fromStdString(reason).replace(QString::fromStdString(o.script), tr("the script"));
        // The report is posted to the window's thread, with the window as context; Qt queues the
        // call when this runs on another thread.
        QMetaObject::invokeMethod(this, [this, status, text] { reportAnimationExport(status, text); });
    });
}

// Frames the work limit cut short are written all the same; say they are incomplete.
void StudioWindow::reportAnimationExport(int status, const QString& text) {
    // A work-limit exit still wrote its frames, so it counts as written but is reported as
    // incomplete. Any other status besides OK counts as not written.
    const bool written = status == vyx::tool::kExitOk || status == vyx::tool::kExitWorkLimit;
    if (status == vyx::tool::kExitWorkLimit) showMessage(tr("Animation exported incomplete"), text);
    if (!written) showMessage(tr("Cannot export the animation"), text);
    emit animationExported(written, text);
}

}  // namespace studio
