/*
 * Builds the batch window and turns a finished batch into the closing message box. Every file
 * chooser and message box goes through the Prompts held by the dialog, so each can be replaced by
 * a function. Start checks the list, the script and the output folder, then hands a BatchJob to
 * BatchRunner, disables the controls and shows a ProgressDialog. The runner's progress signal
 * updates that window. Its finished signal leads to batchFinished, which deletes that window,
 * re-enables the controls and shows what ReportOf builds from the outcome.
 */
#include "batch_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "demos/own_engine.h"
#include "engine/vyx.h"

namespace sheafer {
namespace {

// Shared by warn and by ReportOf's warnings, so every warning box has the same caption.
const QString kWarningCaption = QStringLiteral("Warning...");

// With auto-default off, pressing Enter in a line edit does not click whichever button last had
// focus.
QPushButton* Button(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

QPushButton* BrowseButton(const char* name, QWidget* parent) {
    QPushButton* button = Button(name, QStringLiteral("..."), parent);
    button->setFixedWidth(32);
    return button;
}

QLineEdit* Edit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// One line a photo: the engine's reason names the file when a file failed;
// otherwise the photo is named in front of it.
QString Listed(const QList<PhotoNote>& notes) {
    QString text;
    for (const PhotoNote& n : notes) {
        // Each entry begins with a line break, so the list follows straight after a heading that
        // ends in a colon. For example, "a.jpg" with the reason "a.jpg: bad marker" keeps its
        // reason as it is, while "b.jpg" with the reason "out of memory" becomes "b.jpg: out of
        // memory".
        text += QLatin1Char('\n') +
                (n.reason.startsWith(n.photo + QLatin1Char(':')) ? n.reason : n.photo + ": " + n.reason);
    }
    return text;
}

}  // namespace

// Each chooser returns an empty string or list when cancelled. message blocks in exec() until Ok
// is pressed.
Prompts QtPrompts() {
    Prompts p;
    p.choosePhotos = [](QWidget* parent) {
        return QFileDialog::getOpenFileNames(parent, QString(), QString(), QStringLiteral("JPEG Files (*.jpg)"));
    };
    p.chooseScript = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QString(), QString(), QStringLiteral("Vyxel Script Files (*.vys)"));
    };
    p.chooseFolder = [](QWidget* parent) { return QFileDialog::getExistingDirectory(parent); };
    p.message = [](QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
        QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
        box.exec();
    };
    return p;
}

FinalReport ReportOf(const BatchOutcome& outcome, const QString& script) {
    if (!outcome.scriptLoaded) {
        // A file the engine could not read is named in its reason already.
        QString why = outcome.scriptError;
        // For example, the script "s.vys" with the error "s.vys: bad header" leaves "bad header".
        // An error without that prefix, such as the engine's out-of-memory text, is kept whole.
        if (why.startsWith(script + QLatin1Char(':'))) why.remove(0, script.size() + 1);
        return {QMessageBox::Warning, kWarningCaption,
                QStringLiteral("The script file \"%1\" could not be loaded: %2. No file was processed.")
                    .arg(script, why.trimmed())};
    }
    const auto failed = outcome.failed.size();
    const auto cut = outcome.cutShort.size();
    // A batch with no failed and no cut-short photos gets the only Information box.
    if (failed == 0 && cut == 0) {
        return {QMessageBox::Information, QStringLiteral("Info"), QStringLiteral("Batch process complete successfully!")};
    }
    QString text;
    if (failed > 0) {
        // For example, two failures out of five photos read "2 of 5 files could not be processed:"
        // followed by one line per photo.
        text = QStringLiteral("%1 of %2 files could not be processed:").arg(failed).arg(outcome.photoCount) +
               Listed(outcome.failed);
    }
    if (cut > 0) {
        // Listed leaves no line break at its end, so this puts the second heading on a line of its
        // own.
        if (failed > 0) text += QStringLiteral("\n");
        // Written, but the work limit stopped the script part way: not a success.
        text += QStringLiteral("%1 of %2 files are incomplete:").arg(cut).arg(outcome.photoCount) +
                Listed(outcome.cutShort) +
                QStringLiteral("\nSet VYX_WORK_LIMIT to a higher count, or to none, to finish them.");
    }
    return {QMessageBox::Warning, kWarningCaption, text};
}

// The dialog is modeless, so the batch dialog stays usable while the window is shown. The label's
// first text is replaced by showFile before the window appears.
ProgressDialog::ProgressDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("progressDialog"));
    setWindowTitle(QStringLiteral("Batch Process Example"));
    setModal(false);
    auto* group = new QGroupBox(this);
    text_ = new QLabel(QStringLiteral("Processing file 1 of 100"), group);
    text_->setObjectName(QStringLiteral("progressText"));
    text_->setAlignment(Qt::AlignCenter);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(text_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    setFixedSize(280, 88);
}

void ProgressDialog::showFile(int number, int count) {
    text_->setText(QStringLiteral("Processing file %1 of %2").arg(number).arg(count));
    // repaint paints the new count at once rather than waiting for a later paint event.
    repaint();
}

QString ProgressDialog::text() const { return text_->text(); }

BatchDialog::BatchDialog(Prompts prompts, QWidget* parent) : QDialog(parent), prompts_(std::move(prompts)) {
    setWindowTitle(QStringLiteral("Batch Process Example"));

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("inputList"));
    script_ = Edit("scriptEdit", this);
    output_ = Edit("outputEdit", this);
    QPushButton* scriptBrowse = BrowseButton("scriptBrowse", this);
    QPushButton* outputBrowse = BrowseButton("outputBrowse", this);
    QPushButton* add = Button("addFiles", QStringLiteral("Add Files"), this);
    QPushButton* remove = Button("remove", QStringLiteral("Remove"), this);
    QPushButton* removeAll = Button("removeAll", QStringLiteral("Remove All"), this);
    exit_ = Button("exit", QStringLiteral("Exit"), this);
    start_ = Button("start", QStringLiteral("Start"), this);
    // Exit is left out, so a running batch can still be left through Exit.
    busyDisabled_ = {scriptBrowse, outputBrowse, add, remove, removeAll, start_};

    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(add);
    listButtons->addWidget(remove);
    listButtons->addWidget(removeAll);
    listButtons->addStretch();

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Input Files List:"), this), 0, 0, 1, 3);
    grid->addWidget(list_, 1, 0, 1, 2);
    grid->addLayout(listButtons, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Script File:"), this), 2, 0, 1, 3);
    grid->addWidget(script_, 3, 0);
    grid->addWidget(scriptBrowse, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Output Directory:"), this), 4, 0, 1, 3);
    grid->addWidget(output_, 5, 0);
    grid->addWidget(outputBrowse, 5, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(start_);
    bottom->addWidget(exit_);
    grid->addLayout(bottom, 6, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    resize(440, 330);

    connect(add, &QPushButton::clicked, this, &BatchDialog::addFiles);
    connect(remove, &QPushButton::clicked, this, &BatchDialog::removeSelected);
    connect(removeAll, &QPushButton::clicked, this, &BatchDialog::removeAll);
    connect(scriptBrowse, &QPushButton::clicked, this, &BatchDialog::browseScript);
    connect(outputBrowse, &QPushButton::clicked, this, &BatchDialog::browseOutput);
    connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
    connect(start_, &QPushButton::clicked, this, &BatchDialog::start);
    // The runner emits finished from threadDone, on the thread that owns the runner, which is this
    // dialog's thread.
    connect(&runner_, &BatchRunner::finished, this, &BatchDialog::batchFinished);
    // The library speaks on the batch thread: the box is shown on the
    // dialog's own thread, and the batch goes on meanwhile.
    connect(&runner_, &BatchRunner::libraryMessage, this, &BatchDialog::libraryMessage, Qt::QueuedConnection);
}

BatchDialog::~BatchDialog() {
    // A runner that is still busy never emits finished, so batchFinished will not undo the wait
    // cursor that start set.
    if (runner_.busy()) QApplication::restoreOverrideCursor();
    // stop waits for the photo at hand, then drops the outcome without signalling.
    runner_.stop();
}

// Reached through the queued connection, so the box shows on this thread. Its exec() blocks here
// while the batch thread keeps working.
void BatchDialog::libraryMessage(const QString& caption, const QString& text) {
    prompts_.message(this, QMessageBox::Warning, caption, text);
}

QStringList BatchDialog::inputFiles() const {
    QStringList files;
    // The files come back in list order, duplicates included.
    for (int i = 0; i < list_->count(); ++i) files << list_->item(i)->text();
    return files;
}

// A cancelled chooser returns an empty list, which adds nothing.
void BatchDialog::addFiles() { list_->addItems(prompts_.choosePhotos(this)); }

void BatchDialog::removeSelected() {
    // A row is removed only when the current item is also selected, so an item that was current
    // but then deselected stays. takeItem hands the item over, and delete frees it.
    if (list_->count() > 0 && list_->currentRow() >= 0 && list_->currentItem()->isSelected()) {
        delete list_->takeItem(list_->currentRow());
    }
}

void BatchDialog::removeAll() { list_->clear(); }

void BatchDialog::browseScript() {
    const QString path = prompts_.chooseScript(this);
    if (!path.isEmpty()) script_->setText(path);
}

void BatchDialog::browseOutput() {
    const QString folder = prompts_.chooseFolder(this);
    // The folder is stored with a trailing "/", so the field matches the path the runner gets.
    if (!folder.isEmpty()) output_->setText(WithSeparator(folder));
}

void BatchDialog::warn(const QString& text) { prompts_.message(this, QMessageBox::Warning, kWarningCaption, text); }

void BatchDialog::setBusy(bool busy) {
    // Focus rests on a usable button, not in an edit with its text selected.
    if (busy) exit_->setFocus();
    // Exit is not in busyDisabled_, so it stays enabled while the others are toggled.
    for (QPushButton* button : busyDisabled_) button->setEnabled(!busy);
    list_->setEnabled(!busy);
    // The edits are made read-only rather than disabled, so their paths stay readable. They are
    // also frozen, which makes batchFinished report the script that actually ran.
    script_->setReadOnly(busy);
    output_->setReadOnly(busy);
    // Focus is set only after Start is enabled again, because a disabled button cannot take focus.
    if (!busy) start_->setFocus();
}

void BatchDialog::start() {
    if (runner_.busy()) return;
    // Typed paths count as much as browsed ones.
    const QString script = script_->text().trimmed();
    const QString output = output_->text().trimmed();
    if (list_->count() == 0) {
        warn(QStringLiteral("At least one file name should be present in the input files list."));
        return;
    }
    if (script.isEmpty()) {
        warn(QStringLiteral("Please specify a script file."));
        return;
    }
    if (output.isEmpty()) {
        warn(QStringLiteral("Please specify an output directory."));
        return;
    }
    // A library whose version differs from the header ends Start here silently. Nothing has been
    // changed yet, so there is nothing to undo.
    if (VYX_GetVersion() != VYX_VERSION) return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList photos = inputFiles();
    progress_ = new ProgressDialog(this);
    // The window shows "1 of n" at once, before the thread emits its first progress.
    progress_->showFile(1, static_cast<int>(photos.size()));
    progress_->show();
    QRect frame = progress_->frameGeometry();
    // Centres the progress window's frame on the batch dialog's frame.
    frame.moveCenter(frameGeometry().center());
    progress_->move(frame.topLeft());
    // Deleting progress_ in batchFinished also removes this connection, so each batch connects its
    // own window.
    connect(&runner_, &BatchRunner::progress, progress_, &ProgressDialog::showFile);
    setBusy(true);
    // start cannot refuse here, because busy() was checked on entry. The work limit is read from
    // the environment for each batch.
    runner_.start({script, photos, WithSeparator(output), vyxdemos::WorkLimitFromEnvironment()});
}

void BatchDialog::batchFinished(const BatchOutcome& outcome) {
    delete progress_;
    progress_ = nullptr;
    // Pairs with the setOverrideCursor in start. Each batch sets the cursor once and restores it
    // once.
    QApplication::restoreOverrideCursor();
    setBusy(false);
    const FinalReport report = ReportOf(outcome, script_->text().trimmed());
    prompts_.message(this, report.icon, report.caption, report.text);
}

}  // namespace sheafer
