// The menu bar: File (with the recent files), Edit and View.
#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QUndoStack>

#include "commands.h"
#include "studio_window.h"

namespace studio {
namespace {

// At most 8 recent paths are kept; opening a ninth drops the oldest.
constexpr int kMaxRecent = 8;

}  // namespace

void StudioWindow::buildMenus() {
    buildFileMenu();
    buildEditMenu();
    buildViewMenu();
}

void StudioWindow::buildFileMenu() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&New…"), QKeySequence::New, this, [this] { askNewDocument(); });
    file->addAction(tr("&Open…"), QKeySequence::Open, this, [this] {
        // Opening goes ahead only when maybeSave returns true.
        if (!maybeSave()) return;
        const QString path = QFileDialog::getOpenFileName(this, tr("Open script"), QString(),
                                                          tr("Scripts (*.vys *.txt);;All files (*)"));
        if (!path.isEmpty()) openFile(path);
    });
    // recentMenu_ must exist before refreshRecentMenu, which clears and refills it.
    recentMenu_ = file->addMenu(tr("Open &Recent"));
    refreshRecentMenu();
    file->addAction(tr("&Save"), QKeySequence::Save, this, [this] { save(); });
    file->addAction(tr("Save &As…"), QKeySequence::SaveAs, this, [this] {
        // The dialog starts at path_, the current file's path.
        const QString path = QFileDialog::getSaveFileName(this, tr("Save script"), path_, tr("Scripts (*.vys)"));
        if (!path.isEmpty()) saveTo(path);
    });
    file->addAction(tr("Save as &Text…"), this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, tr("Save script text"), QString(), tr("Text (*.txt)"));
        if (!path.isEmpty()) saveTextTo(path);
    });
    file->addAction(tr("&Export Image…"), QKeySequence(Qt::CTRL | Qt::Key_E), this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, tr("Export image"), QString(),
                                                          tr("Images (*.png *.jpg *.jpeg *.bmp)"));
        if (!path.isEmpty()) exportImageTo(path);
    });
    file->addSeparator();
    // Quit goes through QWidget::close, so the window's close handling applies, as it does for the
    // title-bar button.
    file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);
}

void StudioWindow::askNewDocument() {
    if (!maybeSave()) return;
    bool ok = false;
    const QString size = QInputDialog::getText(this, tr("New script"), tr("Size (width x height):"),
                                               QLineEdit::Normal, QStringLiteral("512x512"), &ok);
    if (!ok) return;
    int32_t width = 0, height = 0;
    std::string error;
    // ParseSize turns the typed text into width and height. On failure its message is shown and no
    // document is made.
    if (!vyx::tool::ParseSize(size.toStdString(), width, height, error)) {
        return showMessage(tr("New script"), QString::fromStdString(error));
    }
    newDocument(width, height);
}

void StudioWindow::buildEditMenu() {
    QMenu* editMenu = menuBar()->addMenu(tr("&Edit"));
    QAction* undo = undo_->createUndoAction(this, tr("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = undo_->createRedoAction(this, tr("&Redo"));
    // Redo answers to both Ctrl+Shift+Z and Ctrl+Y.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    editMenu->addAction(undo);
    editMenu->addAction(redo);
    editMenu->addSeparator();
    editMenu->addAction(tr("&Add Effect…"), QKeySequence(Qt::CTRL | Qt::Key_T), this, [this] { chooseAndAdd(); });
    editMenu->addAction(tr("&Duplicate Effect"), QKeySequence(Qt::CTRL | Qt::Key_D), this,
                        [this] { duplicateRecord(); });
    // The Delete key removes the selected record.
    editMenu->addAction(tr("&Remove Effect"), QKeySequence::Delete, this, [this] { removeRecord(); });
}

void StudioWindow::buildViewMenu() {
    viewMenu_ = menuBar()->addMenu(tr("&View"));
    // An action group is exclusive by default, so only one zoom is ever checked.
    auto* zooms = new QActionGroup(this);
    const struct {
        QString text;
        Zoom zoom;
        QKeySequence key;
    } zoomActions[] = {{tr("&Fit"), Zoom::Fit, QKeySequence(Qt::CTRL | Qt::Key_0)},
                       {tr("&1:1"), Zoom::One, QKeySequence(Qt::CTRL | Qt::Key_1)},
                       {tr("&2:1"), Zoom::Two, QKeySequence(Qt::CTRL | Qt::Key_2)}};
    for (const auto& z : zoomActions) {
        QAction* a = viewMenu_->addAction(z.text, z.key, this, [this, zoom = z.zoom] { setZoom(zoom); });
        a->setCheckable(true);
        // The tick follows zoom_ as it is when the menu is built.
        a->setChecked(z.zoom == zoom_);
        zooms->addAction(a);
    }
    viewMenu_->addSeparator();
    // The lambda receives the new checked state of the toggle.
    QAction* tiled = viewMenu_->addAction(tr("&Tiled 2 x 2"), QKeySequence(Qt::CTRL | Qt::Key_4), this,
                                          [this](bool on) { setTiled(on); });
    tiled->setCheckable(true);
    viewMenu_->addSeparator();
    viewMenu_->addAction(tr("&Photo Underneath…"), this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Photo underneath"), QString(),
                                                          tr("Images (*.jpg *.jpeg *.png *.bmp)"));
        if (!path.isEmpty()) setPhoto(path);
    });
    // An empty path passed to setPhoto means no photo underneath.
    viewMenu_->addAction(tr("&No Photo"), this, [this] { setPhoto(QString()); });
}

void StudioWindow::rememberRecent(const QString& path) {
    QSettings settings;
    QStringList recent = settings.value(QStringLiteral("recentFiles")).toStringList();
    // Storing absolute paths makes the same file opened by different relative paths one entry.
    const QString full = QFileInfo(path).absoluteFilePath();
    // Removing first and then prepending moves a file already in the list to the front without
    // duplicating it.
    recent.removeAll(full);
    recent.prepend(full);
    while (recent.size() > kMaxRecent) recent.removeLast();
    settings.setValue(QStringLiteral("recentFiles"), recent);
    refreshRecentMenu();
}

void StudioWindow::refreshRecentMenu() {
    recentMenu_->clear();
    // The menu is rebuilt from the settings each time, so it matches what rememberRecent stored.
    const QStringList recent = QSettings().value(QStringLiteral("recentFiles")).toStringList();
    for (const QString& path : recent) {
        // Each entry shows the file name, keeps the full path as its tooltip, and captures its own
        // path for the open.
        recentMenu_->addAction(QFileInfo(path).fileName(), this, [this, path] {
            if (maybeSave()) openFile(path);
        })->setToolTip(path);
    }
    // With no recent files the submenu is disabled rather than empty.
    recentMenu_->setEnabled(!recent.isEmpty());
}

}  // namespace studio
