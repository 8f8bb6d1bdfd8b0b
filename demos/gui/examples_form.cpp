#include "examples_form.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <new>
#include <optional>
#include <vector>

#include "built_in_script.h"
#include "demos/own_engine.h"
#include "engine/vyx.h"

namespace vyxdemo {
namespace {

constexpr char kCaption[] = "VYX";
constexpr char kNotFound[] = "File not found.";
constexpr char kRobotScript[] = "inside_the_robot.vys";
constexpr char kAnimationScript[] = "ground3.vys";
constexpr char kPhotoScript[] = "molecular2.vys";
constexpr char kPhoto[] = "flower.jpg";
constexpr int kFrames = 25;

struct Report {
    QMessageBox::Icon icon;
    QString text;
};

Report Success(const QString& text) { return {QMessageBox::Information, text}; }
Report Failure(const QString& text) { return {QMessageBox::Warning, text}; }

QString Quoted(const char* name) { return QStringLiteral("\"%1\"").arg(QString::fromUtf8(name)); }
Report Generated(const char* output) { return Success(Quoted(output) + " was successfully generated."); }

// The JPEG library's messages of a step redone: they were shown when the step first failed.
void Unheard(const char*, const char*, void*) {}

// The described calls only say that a step failed: the same step redone on
// an engine of the program's own says why ("" when the redone step works).
QString WhyItFailed(const std::function<int(vyx_engine*)>& step) {
    const vyxdemos::OwnEngine engine = vyxdemos::NewOwnEngine(0);
    if (!engine) return QString::fromUtf8(vyx_status_text(VYX_STATUS_OUT_OF_MEMORY));
    vyx_engine_set_message_hook(engine.get(), &Unheard, nullptr);
    return step(engine.get()) == VYX_STATUS_OK ? QString()
                                               : QString::fromLocal8Bit(vyx_engine_last_error(engine.get()));
}

// ": why." closing a failure's text, without the file's name when the reason
// starts with it; "." when there is no reason.
QString Because(const QString& why, const QString& file = {}) {
    const QString name = file + QLatin1Char(':');
    const QString reason = !file.isEmpty() && why.startsWith(name) ? why.mid(name.size()).trimmed() : why;
    return reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason + QLatin1Char('.');
}

// The script's file loaded again, with buffers of width x height (0 x 0: the
// script's own size), which is all a run allocates before it draws.
int LoadWithBuffers(vyx_engine* engine, const char* script, int32_t width, int32_t height) {
    const int loaded = vyx_engine_load_file(engine, script);
    return loaded != VYX_STATUS_OK ? loaded : vyx_engine_init_buffers(engine, width, height);
}

Report NotRendered(const char* script, int32_t width = 0, int32_t height = 0) {
    const QString why = WhyItFailed([&](vyx_engine* e) { return LoadWithBuffers(e, script, width, height); });
    return Failure(Quoted(script) + " could not be rendered" + Because(why, script));
}

// A header that does not read: a missing file is "File not found.", as the
// described program says; a file that is no script says what it is.
Report HeaderUnread(const char* script) {
    vyx_script_header header;
    int status = VYX_STATUS_OK;
    const QString why =
        WhyItFailed([&](vyx_engine* e) { return status = vyx_engine_read_header_file(e, script, &header); });
    if (status == VYX_STATUS_FILE_ERROR) return Failure(kNotFound);
    return Failure(Quoted(script) + " could not be read" + Because(why, script));
}

Report PhotoUnread(const std::function<int(vyx_engine*)>& step) {
    return Failure(Quoted(kPhoto) + " could not be read" + Because(WhyItFailed(step), kPhoto));
}

// Saves the picture as BMP; a save that fails is redone on an engine to say
// why, and only a save that fails again is reported.
std::optional<Report> SaveFailure(const char* output, const std::vector<uint8_t>& pixels, int32_t width,
                                  int32_t height) {
    if (VYX_SaveBMPImage(output, pixels.data(), width, height) == 1) return std::nullopt;
    const QString why =
        WhyItFailed([&](vyx_engine* e) { return vyx_engine_save_bmp(e, output, pixels.data(), width, height); });
    if (why.isEmpty()) return std::nullopt;
    return Failure(Quoted(output) + " could not be saved" + Because(why, output));
}

// The work limit stopped the last run: its picture is saved but incomplete,
// which must not read as a success.
bool LastRunCut(int32_t& record, int32_t& effectId) { return VYX_GetWorkReport(&record, &effectId) == 1; }
const QString kRaiseLimit = QStringLiteral("Set VYX_WORK_LIMIT to a higher count, or to none, to finish it.");

Report GeneratedOrCut(const char* output) {
    int32_t record = -1;
    int32_t effectId = 0;
    if (!LastRunCut(record, effectId)) return Generated(output);
    return Failure(QStringLiteral("%1 was generated, but the work limit stopped record %2 (effect %3) before it "
                                  "finished, so the picture is incomplete. ")
                       .arg(Quoted(output))
                       .arg(record)
                       .arg(effectId) +
                   kRaiseLimit);
}

bool LibraryMatches() { return VersionText(VYX_GetVersion()) == QLatin1String("2.5"); }

// The engine's records and buffers are released however a run ends.
struct FinishOnExit {
    ~FinishOnExit() { VYX_Finish(); }
};

std::vector<uint8_t> PixelArray(int32_t width, int32_t height) {
    return std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
}

// Runs the script loaded into buffers of the header's size and saves the
// picture as BMP. A script that did not load, or whose buffers could not be
// made, is reported before this rather than saved as a blank picture.
Report RenderLoaded(const vyx_script_header& header, const char* output) {
    const int32_t width = header.width;
    const int32_t height = header.height;
    std::vector<uint8_t> pixels = PixelArray(width, height);
    VYX_ExecuteScript(pixels.data());
    if (auto failure = SaveFailure(output, pixels, width, height)) return *failure;
    return GeneratedOrCut(output);
}

std::optional<Report> ScriptFromFile() {
    if (!LibraryMatches()) return std::nullopt;
    VYX_Initialize();
    vyx_script_header header{};
    if (!VYX_ReadScriptHeaderFromFile(kRobotScript, &header)) return HeaderUnread(kRobotScript);
    FinishOnExit finish;
    if (VYX_LoadScriptFromFile(kRobotScript) != 1 || VYX_InitBuffers() != 1) return NotRendered(kRobotScript);
    return RenderLoaded(header, "output_file.bmp");
}

std::optional<Report> ScriptFromMemory() {
    if (!LibraryMatches()) return std::nullopt;
    VYX_Initialize();
    const std::span<const uint8_t> script = BuiltInScript();
    vyx_script_header header{};
    if (!VYX_ReadScriptHeaderFromMemory(script.data(), &header)) return Failure(kNotFound);
    FinishOnExit finish;
    if (VYX_LoadScriptFromMemory(script.data()) != 1 || VYX_InitBuffers() != 1) {
        const QString why = WhyItFailed([&](vyx_engine* e) {
            const int loaded = vyx_engine_load(e, script.data(), script.size());
            return loaded != VYX_STATUS_OK ? loaded : vyx_engine_init_buffers(e, 0, 0);
        });
        return Failure(QStringLiteral("The built-in script could not be rendered") + Because(why));
    }
    return RenderLoaded(header, "output_memory.bmp");
}

QString FrameFileName(int n) { return QStringLiteral("output%1.bmp").arg(n, 2, 10, QLatin1Char('0')); }

// Runs the script 25 times, word 9 of its first record 10 higher each frame.
std::optional<Report> Animation(const std::function<void(int)>& frameStarting) {
    if (!LibraryMatches()) return std::nullopt;
    VYX_Initialize();
    vyx_script_header header{};
    if (!VYX_ReadScriptHeaderFromFile(kAnimationScript, &header)) return HeaderUnread(kAnimationScript);
    FinishOnExit finish;
    const int32_t width = header.width;
    const int32_t height = header.height;
    if (VYX_LoadScriptFromFile(kAnimationScript) != 1 || VYX_InitBuffers() != 1) return NotRendered(kAnimationScript);
    std::vector<uint8_t> pixels = PixelArray(width, height);
    std::optional<Report> firstUnsaved;
    int unsaved = 0;
    int cut = 0;
    for (int n = 1; n <= kFrames; ++n) {
        frameStarting(n);
        VYX_ExecuteScript(pixels.data());
        int32_t record = -1;
        int32_t effectId = 0;
        if (LastRunCut(record, effectId)) ++cut;
        const QByteArray name = FrameFileName(n).toUtf8();
        if (auto failure = SaveFailure(name.constData(), pixels, width, height)) {
            if (unsaved++ == 0) firstUnsaved = failure;
        }
        VYX_SetEffectValue(0, 9, VYX_GetEffectValue(0, 9) + 10);
    }
    if (unsaved > 0) {
        return Failure(QStringLiteral("%1 of %2 frames could not be saved. The first: ").arg(unsaved).arg(kFrames) +
                       firstUnsaved->text);
    }
    if (cut > 0) {
        return Failure(QStringLiteral("The animation was generated, but the work limit cut %1 of %2 frames short. ")
                           .arg(cut)
                           .arg(kFrames) +
                       kRaiseLimit);
    }
    return Success(QStringLiteral("Animation was successfully generated."));
}

// Runs the script over the photo, at the photo's size.
std::optional<Report> ScriptOnImage() {
    if (!LibraryMatches()) return std::nullopt;
    VYX_Initialize();
    vyx_script_header header{};
    if (!VYX_ReadScriptHeaderFromFile(kPhotoScript, &header)) return HeaderUnread(kPhotoScript);
    FinishOnExit finish;
    int32_t width = 0;
    int32_t height = 0;
    // Without a readable photo there is no size to allocate.
    if (VYX_GetJPGImageDimensions(kPhoto, &width, &height) != 1) {
        return PhotoUnread([&](vyx_engine* e) { return vyx_engine_jpeg_size_file(e, kPhoto, &width, &height); });
    }
    if (VYX_LoadScriptFromFile(kPhotoScript) != 1) return NotRendered(kPhotoScript);
    std::vector<uint8_t> pixels;
    try {
        pixels = PixelArray(width, height);
    } catch (const std::bad_alloc&) {
        return Failure(Quoted(kPhoto) + " is too large.");
    }
    if (VYX_LoadJPGImage(kPhoto, pixels.data()) != 1) {
        return PhotoUnread(
            [&](vyx_engine* e) { return vyx_engine_load_jpeg_file(e, kPhoto, pixels.data(), width, height); });
    }
    if (VYX_ExecuteScriptOnImage(pixels.data(), width, height) != 1) return NotRendered(kPhotoScript, width, height);
    constexpr char kOutput[] = "output_image_file.bmp";
    if (auto failure = SaveFailure(kOutput, pixels, width, height)) return *failure;
    return GeneratedOrCut(kOutput);
}

}  // namespace

void ShowOwnerlessMessage(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QString::fromLatin1(kCaption), text, QMessageBox::Ok);
    box.exec();
}

QString VersionText(int32_t version) {
    const int major = ((version >> 16) & 0xFF) - 48;
    const int minor = (version & 0xFF) - 48;
    return QString::number(major) + QLatin1Char('.') + QString::number(minor);
}

ExamplesForm::ExamplesForm(MessageSink showMessage) : showMessage_(std::move(showMessage)) {
    setWindowTitle(QStringLiteral("Examples"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    addButton("Button1", QStringLiteral("Execute Script From File"), &ExamplesForm::Button1Click);
    addButton("Button2", QStringLiteral("Execute Script From Memory"), &ExamplesForm::Button2Click);
    button3_ = addButton("Button3", QStringLiteral("Generate Animation"), &ExamplesForm::Button3Click);
    addButton("Button4", QStringLiteral("Execute Script On Image"), &ExamplesForm::Button4Click);
    setFixedSize(280, sizeHint().height());
    VYX_SetMessageHook(&ExamplesForm::libraryMessage, this);
}

ExamplesForm::~ExamplesForm() { VYX_SetMessageHook(nullptr, nullptr); }

// The buttons call the library on the form's thread, so the box is shown at once.
void ExamplesForm::libraryMessage(const char* caption, const char* text, void* context) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(caption), QString::fromLocal8Bit(text), QMessageBox::Ok,
                    static_cast<ExamplesForm*>(context));
    box.exec();
}

QPushButton* ExamplesForm::addButton(const char* name, const QString& caption, void (ExamplesForm::*handler)()) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    button->setMinimumHeight(36);
    layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, handler);
    return button;
}

void ExamplesForm::centreOnScreen() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void ExamplesForm::report(QMessageBox::Icon icon, const QString& text) const { showMessage_(icon, text); }

void ExamplesForm::Button1Click() {
    if (auto r = ScriptFromFile()) report(r->icon, r->text);
}

void ExamplesForm::Button2Click() {
    if (auto r = ScriptFromMemory()) report(r->icon, r->text);
}

void ExamplesForm::Button3Click() {
    // The caption is painted at once: the frames are made on this thread.
    const auto showFrame = [this](int n) {
        button3_->setText(QStringLiteral("Frame: %1").arg(n));
        button3_->repaint();
    };
    const std::optional<Report> r = Animation(showFrame);
    button3_->setText(QStringLiteral("Generate Animation"));
    if (r) report(r->icon, r->text);
}

void ExamplesForm::Button4Click() {
    if (auto r = ScriptOnImage()) report(r->icon, r->text);
}

}  // namespace vyxdemo
