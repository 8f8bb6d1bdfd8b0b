// The window's own work: files, the undoable edits, the record list, and
// the rendered preview. Its panels, menus, word rows and animation dock are
// built in the files named for them.
#include "studio_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoCommand>
#include <QUndoStack>

#include "effects/effect_words.h"
#include "files.h"
#include "image_output.h"
#include "record_widgets.h"
#include "studio_text.h"

namespace studio {
namespace {

// One undoable edit: the whole document before and after. Consecutive edits
// of the same word merge, so a slider drag is one step.
class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(StudioWindow* window, Document before, Document after, int selectBefore, int selectAfter,
                    const QString& text, int mergeId)
        : QUndoCommand(text), window_(window), before_(std::move(before)), after_(std::move(after)),
          selectBefore_(selectBefore), selectAfter_(selectAfter), mergeId_(mergeId) {}

    void undo() override { window_->replaceDocument(before_, selectBefore_); }
    void redo() override { window_->replaceDocument(after_, selectAfter_); }
    int id() const override { return mergeId_; }
    bool mergeWith(const QUndoCommand* other) override {
        // QUndoStack calls mergeWith only when both commands return the same id() and that id is
        // not -1, so edits pushed with mergeId -1 never merge. Merging keeps this command's
        // before_ and selectBefore_ and takes the newer after state, so one undo goes back past
        // the whole run.
        const auto* next = static_cast<const SnapshotCommand*>(other);
        after_ = next->after_;
        selectAfter_ = next->selectAfter_;
        return true;
    }

private:
    StudioWindow* window_;
    Document before_, after_;
    int selectBefore_, selectAfter_;
    int mergeId_;
};

}  // namespace

// The panels must exist before newDocument, because replaceDocument fills the record list and the
// words form. The cleanChanged hookup keeps the title's modified mark in step with undo and redo
// reaching or leaving the saved state.
StudioWindow::StudioWindow() : undo_(new QUndoStack(this)), renderer_(std::make_unique<Renderer>()) {
    buildPanels();
    buildMenus();
    connect(renderer_.get(), &Renderer::rendered, this, &StudioWindow::showRendered);
    connect(renderer_.get(), &Renderer::failed, this, &StudioWindow::showFailure);
    connect(renderer_.get(), &Renderer::cutShort, this, &StudioWindow::showWorkCut);
    connect(renderer_.get(), &Renderer::frameRendered, this, &StudioWindow::showFrame);
    playTimer_ = new QTimer(this);
    connect(playTimer_, &QTimer::timeout, this, &StudioWindow::advanceFrame);
    buildAnimationDock();
    connect(undo_, &QUndoStack::cleanChanged, this, [this] { updateTitle(); });
    newDocument(256, 256);
    resize(1200, 760);
}

StudioWindow::~StudioWindow() {
    // The renderer's thread may still post results: stop it before the widgets go.
    disconnect(renderer_.get(), nullptr, this, nullptr);
    // Destroying the renderer here runs before the QMainWindow base destructor deletes the child
    // widgets that its results would touch.
    renderer_.reset();
    // Children that signal while they are destroyed (the undo stack clears
    // itself, the list loses its current item) must not reach this window.
    disconnect(undo_, nullptr, this, nullptr);
    disconnect(records_, nullptr, this, nullptr);
}

void StudioWindow::newDocument(int32_t width, int32_t height) {
    path_.clear();
    // The stack is cleared before the new document goes in and marked clean after, so the fresh
    // document is the saved state and nothing can be undone into the old one.
    undo_->clear();
    replaceDocument(NewDocument(width, height), -1);
    undo_->setClean();
    updateTitle();
}

bool StudioWindow::openFile(const QString& path) {
    Document loaded;
    std::string error;
    if (!LoadDocumentFile(path.toStdString(), loaded, error)) {
        showMessage(tr("Cannot open the script"), QString::fromStdString(error));
        return false;
    }
    // A path is kept only for a .vys file, so save() asks for a new name rather than writing a
    // .vys under another suffix. The status is compared case-insensitively, so "A.VYS" counts.
    path_ = QFileInfo(path).suffix().compare(QLatin1String("vys"), Qt::CaseInsensitive) == 0 ? path : QString();
    undo_->clear();
    // Loading selects the first record, or nothing when the script has no records.
    replaceDocument(loaded, loaded.records.empty() ? -1 : 0);
    undo_->setClean();
    rememberRecent(path);
    updateTitle();
    return true;
}

bool StudioWindow::saveTo(const QString& path) {
    std::vector<uint8_t> vys;
    std::string error;
    // The document is serialised first, so a failure in either step leaves the target file
    // untouched and the undo state not clean.
    if (!DocumentVys(doc_, vys, error) || !vyx::tool::WriteFileAtomically(path.toStdString(), vys, error)) {
        showMessage(tr("Cannot save the script"), QString::fromStdString(error));
        return false;
    }
    path_ = path;
    undo_->setClean();
    rememberRecent(path);
    updateTitle();
    return true;
}

// This writes the text form only: it changes neither path_ nor the clean state, so the window
// still counts as unsaved.
bool StudioWindow::saveTextTo(const QString& path) {
    const std::string text = DocumentText(doc_);
    std::string error;
    const std::span bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (!vyx::tool::WriteFileAtomically(path.toStdString(), bytes, error)) {
        showMessage(tr("Cannot save the script text"), QString::fromStdString(error));
        return false;
    }
    return true;
}

bool StudioWindow::exportImageTo(const QString& path) {
    std::string error;
    vyx::tool::ImageFormat format;
    if (image_.isNull()) {
        error = "nothing has been rendered yet";
    } else if (vyx::tool::FormatOfOutput(path.toStdString(), format, error)) {
        // Width and height come from image_, but the bytes written are pixels_, the engine's own
        // output. The export is therefore the untiled, unzoomed render and never an animation
        // frame.
        const vyx::tool::Image out{image_.width(), image_.height(),
                                   std::vector<uint8_t>(pixels_.begin(), pixels_.end())};
        if (vyx::tool::WriteImageFile(path.toStdString(), format, out, error)) return true;
    }
    showMessage(tr("Cannot export the image"), QString::fromStdString(error));
    return false;
}

bool StudioWindow::setPhoto(const QString& path) {
    if (path.isEmpty()) {
        // An empty path drops the photo. A path that cannot be read keeps the previous photo and
        // skips the render.
        photo_.reset();
    } else {
        auto photo = std::make_shared<vyx::tool::Image>();
        std::string error;
        if (!vyx::tool::ReadImageFile(path.toStdString(), *photo, error)) {
            showMessage(tr("Cannot read the photo"), QString::fromStdString(error));
            return false;
        }
        photo_ = std::move(photo);
    }
    requestRender();
    return true;
}

void StudioWindow::edit(const Document& after, const QString& text, int mergeId, int select) {
    const int before = selectedRecord();
    // push() runs redo() at once, so the edit takes effect through replaceDocument like any redo.
    // A select of -2 keeps the current selection for the after state.
    undo_->push(new SnapshotCommand(this, doc_, after, before, select == -2 ? before : select, text, mergeId));
}

void StudioWindow::addRecord(int32_t id) {
    if (!vyx::FindEffectKind(id)) return;
    Document after = doc_;
    // With nothing selected, at is 0, so the new record goes first. Otherwise it goes just below
    // the selection and becomes the selection.
    const int at = selectedRecord() + 1;
    after.records.insert(after.records.begin() + at, DefaultStudioRecord(id, false));
    edit(after, tr("Add %1").arg(KindName(id)), -1, at);
}

void StudioWindow::removeRecord() {
    const int at = selectedRecord();
    if (at < 0) return;
    Document after = doc_;
    after.records.erase(after.records.begin() + at);
    // This selects the record that took the removed one's place, or the new last one. Removing
    // index 2 of 3 selects 1; removing the only record gives -1, an empty selection.
    const int select = std::min(at, static_cast<int>(after.records.size()) - 1);
    edit(after, tr("Remove %1").arg(KindName(doc_.records[at].id())), -1, select);
}

void StudioWindow::duplicateRecord() {
    const int at = selectedRecord();
    if (at < 0) return;
    Document after = doc_;
    after.records.insert(after.records.begin() + at + 1, doc_.records[at]);
    edit(after, tr("Duplicate %1").arg(KindName(doc_.records[at].id())), -1, at + 1);
}

void StudioWindow::moveRecord(int by) { moveRecordTo(selectedRecord(), selectedRecord() + by); }

void StudioWindow::moveRecordTo(int from, int to) {
    const int count = static_cast<int>(doc_.records.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
    Document after = doc_;
    // The record is erased and then inserted at to in the shortened list, so it ends at index to
    // either way. For example, moving from 1 to 3 among five records leaves it at 3.
    const StudioRecord moved = after.records[from];
    after.records.erase(after.records.begin() + from);
    after.records.insert(after.records.begin() + to, moved);
    edit(after, tr("Move %1").arg(KindName(moved.id())), -1, to);
}

void StudioWindow::setWord(int record, int word, int32_t value) {
    if (record < 0 || record >= static_cast<int>(doc_.records.size())) return;
    const StudioRecord& r = doc_.records[record];
    // Words below 3 are not parameters here: word 2 is the disabled state, set by setDisabled. An
    // unchanged value returns early, so refreshing the controls pushes no empty undo step.
    if (word < 3 || word >= static_cast<int>(r.words.size()) || r.words[word] == value) return;
    const vyx::WordInfo* info = vyx::FindEffectWord(r.id(), word);
    Document after = doc_;
    after.records[record].words[word] = value;
    // One merge key per record and word: a run of changes to one word undoes at once.
    const int mergeId = 1 + record * 64 + word;
    // When the kind has no entry for this word, it is named "w" plus its number.
    edit(after, tr("Set %1 of %2").arg(info ? Text(info->name) : QStringLiteral("w%1").arg(word), KindName(r.id())),
         mergeId, record);
    // The range check runs after the push, so its status message is not cleared by the render that
    // the edit requested.
    warnIfOutOfRange(record, word, value);
}

void StudioWindow::setFlag(int record, uint8_t flag) {
    if (record < 0 || record >= static_cast<int>(doc_.records.size())) return;
    Document after = doc_;
    after.records[record].flag = flag;
    edit(after, flag ? tr("Make tileable") : tr("Make not tileable"), -1, record);
}

void StudioWindow::setDisabled(int record, int32_t disabled) {
    if (record < 0 || record >= static_cast<int>(doc_.records.size())) return;
    Document after = doc_;
    after.records[record].words[2] = disabled;
    edit(after, disabled ? tr("Disable effect") : tr("Enable effect"), -1, record);
}

void StudioWindow::replaceDocument(const Document& doc, int select) {
    // The shape counts as the same when the record count and each record's kind match. Then only
    // values differ and the existing word controls can simply be updated.
    const bool sameShape = doc.records.size() == doc_.records.size() &&
                           std::equal(doc.records.begin(), doc.records.end(), doc_.records.begin(),
                                      [](const StudioRecord& a, const StudioRecord& b) { return a.id() == b.id(); });
    doc_ = doc;
    // Frames of the old document are no longer what it renders.
    stopAnimation();
    // Any animation frames belong to the old document, so playback stops and pending frame renders
    // are dropped.
    renderer_->cancelFrames();
    frames_.clear();
    refreshRecords();
    // A select below -1 leaves the list's selection as refreshRecords left it.
    if (select >= -1) selectRecord(select);
    // Refreshing values instead of rebuilding keeps the controls alive during a slider drag or
    // while typing in a box. Rebuilding would destroy the widget the user is working.
    if (sameShape && selectedRecord() == wordsRecord_ && wordsRecord_ >= 0) {
        refreshWordValues();
    } else {
        rebuildWords();
    }
    requestRender();
    updateTitle();
}

void StudioWindow::refreshRecords() {
    // The blocker stops the programmatic check-state changes from reaching recordChecked as if the
    // user had clicked.
    const QSignalBlocker block(records_);
    const int count = static_cast<int>(doc_.records.size());
    while (records_->topLevelItemCount() > count) delete records_->takeTopLevelItem(records_->topLevelItemCount() - 1);
    while (records_->topLevelItemCount() < count) new QTreeWidgetItem(records_);
    for (int i = 0; i < count; ++i) {
        const StudioRecord& r = doc_.records[i];
        QTreeWidgetItem* item = records_->topLevelItem(i);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setText(kColumnNumber, QString::number(i));
        item->setText(kColumnName, KindName(r.id()));
        // "On" is checked when the disabled word 2 is zero.
        item->setCheckState(kColumnOn, r.words[2] == 0 ? Qt::Checked : Qt::Unchecked);
        item->setCheckState(kColumnTileable, r.flag ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(kColumnName, QStringLiteral("effect id %1").arg(r.id()));
    }
}

void StudioWindow::selectRecord(int index) {
    {
        // The blocker keeps this programmatic change from looking like a user selection. The words
        // panel is brought into line just below instead.
        const QSignalBlocker block(records_);
        records_->setCurrentItem(index >= 0 ? records_->topLevelItem(index) : nullptr);
    }
    if (selectedRecord() != wordsRecord_) rebuildWords();
}

int StudioWindow::selectedRecord() const {
    QTreeWidgetItem* item = records_->currentItem();
    return item ? records_->indexOfTopLevelItem(item) : -1;
}

void StudioWindow::requestRender() {
    // If the document cannot be serialised, no request is made and the preview keeps the last good
    // image, with the reason shown in the status bar.
    std::vector<uint8_t> vys;
    std::string error;
    if (!DocumentVys(doc_, vys, error)) {
        statusBar()->showMessage(tr("Not rendered: %1").arg(QString::fromStdString(error)));
        return;
    }
    renderer_->request(std::move(vys), photo_);
}

void StudioWindow::showRendered(quint64 number, const QImage& image, const QByteArray& pixels, double ms) {
    // A result older than the newest request is stale: a newer one follows.
    if (number != renderer_->lastRequested()) return;
    image_ = image;
    pixels_ = pixels;
    // shown_ records which request the visible image answers, for shownRender().
    shown_ = number;
    renderTime_->setText(tr("%1 x %2, rendered in %3 ms").arg(image.width()).arg(image.height()).arg(ms, 0, 'f', 1));
    updatePreview();
}

void StudioWindow::showFailure(quint64 number, const QString& message) {
    // A failure leaves image_ as it was and only reports the message. shown_ still moves on, so it
    // tells that this request was answered.
    if (number != renderer_->lastRequested()) return;
    shown_ = number;
    statusBar()->showMessage(message);
}

// An incomplete picture must not pass for the script's image.
void StudioWindow::showWorkCut(quint64 number, int record, int effectId) {
    if (number != renderer_->lastRequested()) return;
    // An id with no known kind is shown as its number.
    const QString effect = vyx::FindEffectKind(effectId) ? KindName(effectId) : QString::number(effectId);
    statusBar()->showMessage(tr("Incomplete: the work limit stopped the run at record %1 (%2); set VYX_WORK_LIMIT "
                                "to a higher count, or to none, to see the whole picture")
                                 .arg(record)
                                 .arg(effect));
}

void StudioWindow::setZoom(Zoom zoom) {
    zoom_ = zoom;
    updatePreview();
}

void StudioWindow::setTiled(bool tiled) {
    tiled_ = tiled;
    updatePreview();
}

// While an animation plays, the preview shows the current frame instead of the still render.
const QImage& StudioWindow::shownImage() const { return playFrame_ >= 0 ? frames_[playFrame_] : image_; }

void StudioWindow::updatePreview() {
    const QImage& image = shownImage();
    if (image.isNull()) return preview_->clear();
    QImage shown = image;
    if (tiled_) {
        // Tiling draws four copies in a 2 x 2 grid to show the seams. For example, 256 x 256
        // becomes 512 x 512, and Zoom::Two then makes it 1024 x 1024. Zoom::One shows the pixmap
        // unscaled.
        shown = QImage(image.width() * 2, image.height() * 2, QImage::Format_RGB32);
        QPainter p(&shown);
        for (int i = 0; i < 4; ++i) p.drawImage((i % 2) * image.width(), (i / 2) * image.height(), image);
    }
    QPixmap pixmap = QPixmap::fromImage(shown);
    if (zoom_ == Zoom::Two) {
        pixmap = pixmap.scaled(shown.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else if (zoom_ == Zoom::Fit) {
        // Fit leaves a 4 pixel margin inside the viewport. Scaling is skipped when the viewport
        // has no usable size yet.
        const QSize room = previewArea_->viewport()->size() - QSize(4, 4);
        if (room.isValid() && !room.isEmpty()) {
            pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    }
    preview_->setPixmap(pixmap);
    preview_->resize(pixmap.size());
}

void StudioWindow::updateTitle() {
    const QString name = path_.isEmpty() ? tr("untitled.vys") : QFileInfo(path_).fileName();
    // "[*]" is where Qt shows the modified mark set by setWindowModified.
    setWindowTitle(QStringLiteral("%1[*] (%2 x %3) - VYX Studio").arg(name).arg(doc_.width()).arg(doc_.height()));
    setWindowModified(!undo_->isClean());
}

void StudioWindow::showMessage(const QString& title, const QString& text) {
    lastMessage_ = text;
    // The box is opened without blocking and deletes itself on close. The text stays in
    // lastMessage_.
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool StudioWindow::save() {
    if (!path_.isEmpty()) return saveTo(path_);
    const QString path = QFileDialog::getSaveFileName(this, tr("Save script"), QString(), tr("Scripts (*.vys)"));
    // Cancelling the dialog gives an empty path and counts as not saved.
    return !path.isEmpty() && saveTo(path);
}

bool StudioWindow::maybeSave() {
    if (undo_->isClean()) return true;
    const auto answer = QMessageBox::question(this, tr("Unsaved changes"),
                                              tr("The script has changes that are not saved. Save them?"),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // A save that fails or is cancelled returns false, so the close or replace is abandoned.
    if (answer == QMessageBox::Save) return save();
    return answer == QMessageBox::Discard;
}

void StudioWindow::chooseAndAdd() {
    AddEffectDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted) addRecord(dialog.chosen());
}

bool StudioWindow::eventFilter(QObject* watched, QEvent* event) {
    // Undo and redo keys undo the script, not the typing in a word's box.
    if (event->type() == QEvent::ShortcutOverride) {
        // Ignoring the override while returning true means the box never claims the key, so the
        // window's Undo and Redo shortcuts fire instead. The filter is installed on each word's
        // spin box.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->ignore();
            return true;
        }
    }
    // Dragging the picture pans it.
    if (watched == preview_ && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        // Global positions are used because the label moves under the cursor as it scrolls.
        // Widget-local positions would shift with it.
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (event->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
            // A drag of 10 pixels right lowers the horizontal scroll value by 10, so the picture
            // follows the mouse. A press only records the starting point.
            const QPoint by = at - panFrom_;
            previewArea_->horizontalScrollBar()->setValue(previewArea_->horizontalScrollBar()->value() - by.x());
            previewArea_->verticalScrollBar()->setValue(previewArea_->verticalScrollBar()->value() - by.y());
        }
        panFrom_ = at;
    }
    return QMainWindow::eventFilter(watched, event);
}

void StudioWindow::closeEvent(QCloseEvent* event) {
    if (maybeSave()) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace studio
