#include "examples_form.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <new>
#include <optional>
#include <vector>

#include "built_in_script.h"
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
Report NotRendered(const QString& script) { return Failure(script + " could not be rendered."); }
Report NotSaved(const char* output) { return Failure(Quoted(output) + " could not be saved."); }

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

// Renders the script just loaded at the header's size and saves it as BMP.
// A script that did not load, or whose buffers cannot be made, is reported
// rather than saved as a blank picture.
Report RenderLoaded(bool loaded, const vyx_script_header& header, const QString& script, const char* output) {
    FinishOnExit finish;
    const int32_t width = header.width;
    const int32_t height = header.height;
    if (!loaded || width <= 0 || height <= 0) return NotRendered(script);
    if (VYX_InitBuffers() != 1) return NotRendered(script);
    std::vector<uint8_t> pixels = PixelArray(width, height);
    VYX_ExecuteScript(pixels.data());
    if (VYX_SaveBMPImage(output, pixels.data(), width, height) != 1) return NotSaved(output);
    return GeneratedOrCut(output);
}

std::optional<Report> ScriptFromFile() {
    if (!LibraryMatches()) return std::nullopt;
    VYX_Initialize();
    vyx_script_header header{};
    if (!VYX_ReadScriptHeaderFromFile(kRobotScript, &header)) return Failure(kNotFound);
    const bool loaded = VYX_LoadScriptFromFile(kRobotScript) == 1;
    return RenderLoaded(loaded, header, Quoted(kRobotScript), "output_file.bmp");
}

std::optional<Report> ScriptFromMemory() {
    if (!LibraryMatches()) return std::nullopt;
    VYX_Initialize();
    const uint8_t* script = BuiltInScript().data();
    vyx_script_header header{};
    if (!VYX_ReadScriptHeaderFromMemory(script, &header)) return Failure(kNotFound);
    const bool loaded = VYX_LoadScriptFromMemory(script) == 1;
    return RenderLoaded(loaded, header, QStringLiteral("The built-in script"), "output_memory.bmp");
}

QString FrameFileName(int n) { return QStringLiteral("output%1.bmp").arg(n, 2, 10, QLatin1Char('0')); }

// Runs the script 25 times, word 9 of its first record 10 higher each frame.
std::optional<Report> Animation(const std::function<void(int)>& frameStarting) {
    if (!LibraryMatches()) return std::nullopt;
    VYX_Initialize();
    vyx_script_header header{};
    if (!VYX_ReadScriptHeaderFromFile(kAnimationScript, &header)) return Failure(kNotFound);
    FinishOnExit finish;
    const int32_t width = header.width;
    const int32_t height = header.height;
    if (VYX_LoadScriptFromFile(kAnimationScript) != 1 || width <= 0 || height <= 0 || VYX_InitBuffers() != 1) {
        return NotRendered(Quoted(kAnimationScript));
    }
    std::vector<uint8_t> pixels = PixelArray(width, height);
    int unsaved = 0;
    int cut = 0;
    for (int n = 1; n <= kFrames; ++n) {
        frameStarting(n);
        VYX_ExecuteScript(pixels.data());
        int32_t record = -1;
        int32_t effectId = 0;
        if (LastRunCut(record, effectId)) ++cut;
        const QByteArray name = FrameFileName(n).toUtf8();
        if (VYX_SaveBMPImage(name.constData(), pixels.data(), width, height) != 1) ++unsaved;
        VYX_SetEffectValue(0, 9, VYX_GetEffectValue(0, 9) + 10);
    }
    if (unsaved > 0) return Failure(QStringLiteral("%1 of %2 frames could not be saved.").arg(unsaved).arg(kFrames));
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
    if (!VYX_ReadScriptHeaderFromFile(kPhotoScript, &header)) return Failure(kNotFound);
    FinishOnExit finish;
    int32_t width = 0;
    int32_t height = 0;
    // Without a readable photo there is no size to allocate.
    if (VYX_GetJPGImageDimensions(kPhoto, &width, &height) != 1 || width <= 0 || height <= 0) {
        return Failure(Quoted(kPhoto) + " could not be read.");
    }
    if (VYX_LoadScriptFromFile(kPhotoScript) != 1) return NotRendered(Quoted(kPhotoScript));
    std::vector<uint8_t> pixels;
    try {
        pixels = PixelArray(width, height);
    } catch (const std::bad_alloc&) {
        return Failure(Quoted(kPhoto) + " is too large.");
    }
    if (VYX_LoadJPGImage(kPhoto, pixels.data()) != 1) return Failure(Quoted(kPhoto) + " could not be read.");
    if (VYX_ExecuteScriptOnImage(pixels.data(), width, height) != 1) return NotRendered(Quoted(kPhotoScript));
    constexpr char kOutput[] = "output_image_file.bmp";
    if (VYX_SaveBMPImage(kOutput, pixels.data(), width, height) != 1) return NotSaved(kOutput);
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
