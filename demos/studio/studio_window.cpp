#include "studio_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>
#include <climits>
#include <functional>

#include "commands.h"
#include "effects/effect_words.h"
#include "engine/kinds.h"
#include "engine/script_format.h"
#include "files.h"
#include "image_output.h"
#include "record_widgets.h"

namespace studio {
namespace {

constexpr int kMaxRecent = 8;
constexpr int kColumnNumber = 0, kColumnName = 1, kColumnOn = 2, kColumnTileable = 3;

QString KindName(int32_t id) { return QString::fromUtf8(std::string(vyx::FindEffectKind(id)->name)); }
QString Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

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


QString WordToolTip(const vyx::WordInfo& w) {
    QString tip = Text(w.meaning);
    if (const auto unit = vyx::WordUnitName(w.unit); !unit.empty()) tip += QStringLiteral("\nunit: ") + Text(unit);
    if (const auto clamp = vyx::ClampText(w.clamp); !clamp.empty()) {
        tip += QStringLiteral("\nclamped by the effect: ") + QString::fromStdString(clamp);
    }
    if (!w.read) tip += QStringLiteral("\nnot read by the engine");
    return tip;
}

QString DefaultText(const vyx::WordInfo& w) {
    const auto name = vyx::WordValueName(w, w.fallback);
    return name.empty() ? QString::number(w.fallback) : QStringLiteral("%1 %2").arg(w.fallback).arg(Text(name));
}

}  // namespace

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
    renderer_.reset();
    // Children that signal while they are destroyed (the undo stack clears
    // itself, the list loses its current item) must not reach this window.
    disconnect(undo_, nullptr, this, nullptr);
    disconnect(records_, nullptr, this, nullptr);
}

void StudioWindow::buildPanels() {
    auto* list = new RecordList;
    list->onDrop = [this](int from, int to) { moveRecordTo(from, to); };
    list->setDragDropMode(QAbstractItemView::InternalMove);
    records_ = list;
    records_->setColumnCount(4);
    records_->setHeaderLabels({tr("#"), tr("Effect"), tr("On"), tr("Tileable")});
    records_->setRootIsDecorated(false);
    records_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    records_->header()->setSectionResizeMode(kColumnName, QHeaderView::Stretch);
    records_->header()->setStretchLastSection(false);
    connect(records_, &QTreeWidget::currentItemChanged, this, [this] { rebuildWords(); });
    connect(records_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        const int index = records_->indexOfTopLevelItem(item);
        if (index < 0 || index >= static_cast<int>(doc_.records.size())) return;
        const bool checked = item->checkState(column) == Qt::Checked;
        if (column == kColumnOn && checked != (doc_.records[index].words[2] == 0)) setDisabled(index, checked ? 0 : 1);
        if (column == kColumnTileable && checked != (doc_.records[index].flag != 0)) setFlag(index, checked ? 1 : 0);
    });

    auto* buttons = new QHBoxLayout;
    const struct {
        QString text, tip;
        std::function<void()> run;
    } actions[] = {
        {tr("Add…"), tr("Add an effect after the selected one"), [this] { chooseAndAdd(); }},
        {tr("Remove"), tr("Remove the selected effect"), [this] { removeRecord(); }},
        {tr("Copy"), tr("Duplicate the selected effect below it"), [this] { duplicateRecord(); }},
        {QStringLiteral("▲"), tr("Move the selected effect up (or drag it)"), [this] { moveRecord(-1); }},
        {QStringLiteral("▼"), tr("Move the selected effect down (or drag it)"), [this] { moveRecord(1); }},
    };
    for (const auto& a : actions) {
        auto* b = new QToolButton;
        b->setText(a.text);
        b->setToolTip(a.tip);
        connect(b, &QToolButton::clicked, this, a.run);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(records_);
    leftLayout->addLayout(buttons);

    preview_ = new QLabel;
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setAlignment(Qt::AlignCenter);
    previewArea_ = new QScrollArea;
    previewArea_->setWidget(preview_);
    previewArea_->setWidgetResizable(false);
    previewArea_->setAlignment(Qt::AlignCenter);
    previewArea_->setBackgroundRole(QPalette::Dark);
    preview_->installEventFilter(this);
    preview_->setCursor(Qt::OpenHandCursor);

    wordsPanel_ = new QWidget;
    auto* wordsLayout = new QVBoxLayout(wordsPanel_);
    wordsTitle_ = new QLabel;
    wordsTitle_->setWordWrap(true);
    wordsLayout->addWidget(wordsTitle_);
    auto* formHolder = new QWidget;
    wordsForm_ = new QFormLayout(formHolder);
    wordsLayout->addWidget(formHolder);
    wordsLayout->addStretch();
    auto* wordsScroll = new QScrollArea;
    wordsScroll->setWidget(wordsPanel_);
    wordsScroll->setWidgetResizable(true);
    wordsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* split = new QSplitter;
    split->addWidget(left);
    split->addWidget(previewArea_);
    split->addWidget(wordsScroll);
    split->setStretchFactor(1, 1);
    split->setSizes({250, 500, 450});
    setCentralWidget(split);

    renderTime_ = new QLabel;
    statusBar()->addPermanentWidget(renderTime_);
}

void StudioWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&New…"), QKeySequence::New, this, [this] {
        if (!maybeSave()) return;
        bool ok = false;
        const QString size = QInputDialog::getText(this, tr("New script"), tr("Size (width x height):"),
                                                   QLineEdit::Normal, QStringLiteral("512x512"), &ok);
        if (!ok) return;
        int32_t width = 0, height = 0;
        std::string error;
        if (!vyx::tool::ParseSize(size.toStdString(), width, height, error)) {
            return showMessage(tr("New script"), QString::fromStdString(error));
        }
        newDocument(width, height);
    });
    file->addAction(tr("&Open…"), QKeySequence::Open, this, [this] {
        if (!maybeSave()) return;
        const QString path = QFileDialog::getOpenFileName(this, tr("Open script"), QString(),
                                                          tr("Scripts (*.vys *.txt);;All files (*)"));
        if (!path.isEmpty()) openFile(path);
    });
    recentMenu_ = file->addMenu(tr("Open &Recent"));
    refreshRecentMenu();
    file->addAction(tr("&Save"), QKeySequence::Save, this, [this] { save(); });
    file->addAction(tr("Save &As…"), QKeySequence::SaveAs, this, [this] {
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
    file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);

    QMenu* editMenu = menuBar()->addMenu(tr("&Edit"));
    QAction* undo = undo_->createUndoAction(this, tr("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = undo_->createRedoAction(this, tr("&Redo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    editMenu->addAction(undo);
    editMenu->addAction(redo);
    editMenu->addSeparator();
    editMenu->addAction(tr("&Add Effect…"), QKeySequence(Qt::CTRL | Qt::Key_T), this, [this] { chooseAndAdd(); });
    editMenu->addAction(tr("&Duplicate Effect"), QKeySequence(Qt::CTRL | Qt::Key_D), this,
                        [this] { duplicateRecord(); });
    editMenu->addAction(tr("&Remove Effect"), QKeySequence::Delete, this, [this] { removeRecord(); });

    QMenu* view = menuBar()->addMenu(tr("&View"));
    auto* zooms = new QActionGroup(this);
    const struct {
        QString text;
        Zoom zoom;
        QKeySequence key;
    } zoomActions[] = {{tr("&Fit"), Zoom::Fit, QKeySequence(Qt::CTRL | Qt::Key_0)},
                       {tr("&1:1"), Zoom::One, QKeySequence(Qt::CTRL | Qt::Key_1)},
                       {tr("&2:1"), Zoom::Two, QKeySequence(Qt::CTRL | Qt::Key_2)}};
    for (const auto& z : zoomActions) {
        QAction* a = view->addAction(z.text, z.key, this, [this, zoom = z.zoom] { setZoom(zoom); });
        a->setCheckable(true);
        a->setChecked(z.zoom == zoom_);
        zooms->addAction(a);
    }
    view->addSeparator();
    QAction* tiled = view->addAction(tr("&Tiled 2 x 2"), QKeySequence(Qt::CTRL | Qt::Key_4), this,
                                     [this](bool on) { setTiled(on); });
    tiled->setCheckable(true);
    view->addSeparator();
    view->addAction(tr("&Photo Underneath…"), this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Photo underneath"), QString(),
                                                          tr("Images (*.jpg *.jpeg *.png *.bmp)"));
        if (!path.isEmpty()) setPhoto(path);
    });
    view->addAction(tr("&No Photo"), this, [this] { setPhoto(QString()); });
}

void StudioWindow::newDocument(int32_t width, int32_t height) {
    path_.clear();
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
    path_ = QFileInfo(path).suffix().compare(QLatin1String("vys"), Qt::CaseInsensitive) == 0 ? path : QString();
    undo_->clear();
    replaceDocument(loaded, loaded.records.empty() ? -1 : 0);
    undo_->setClean();
    rememberRecent(path);
    updateTitle();
    return true;
}

bool StudioWindow::saveTo(const QString& path) {
    std::vector<uint8_t> vys;
    std::string error;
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
        const vyx::tool::Image out{image_.width(), image_.height(),
                                   std::vector<uint8_t>(pixels_.begin(), pixels_.end())};
        if (vyx::tool::WriteImageFile(path.toStdString(), format, out, error)) return true;
    }
    showMessage(tr("Cannot export the image"), QString::fromStdString(error));
    return false;
}

bool StudioWindow::setPhoto(const QString& path) {
    if (path.isEmpty()) {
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
    undo_->push(new SnapshotCommand(this, doc_, after, before, select == -2 ? before : select, text, mergeId));
}

void StudioWindow::addRecord(int32_t id) {
    if (!vyx::FindEffectKind(id)) return;
    Document after = doc_;
    const int at = selectedRecord() + 1;
    after.records.insert(after.records.begin() + at, DefaultStudioRecord(id, false));
    edit(after, tr("Add %1").arg(KindName(id)), -1, at);
}

void StudioWindow::removeRecord() {
    const int at = selectedRecord();
    if (at < 0) return;
    Document after = doc_;
    after.records.erase(after.records.begin() + at);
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
    const StudioRecord moved = after.records[from];
    after.records.erase(after.records.begin() + from);
    after.records.insert(after.records.begin() + to, moved);
    edit(after, tr("Move %1").arg(KindName(moved.id())), -1, to);
}

void StudioWindow::setWord(int record, int word, int32_t value) {
    if (record < 0 || record >= static_cast<int>(doc_.records.size())) return;
    const StudioRecord& r = doc_.records[record];
    if (word < 3 || word >= static_cast<int>(r.words.size()) || r.words[word] == value) return;
    const vyx::WordInfo* info = vyx::FindEffectWord(r.id(), word);
    Document after = doc_;
    after.records[record].words[word] = value;
    // One merge key per record and word: a run of changes to one word undoes at once.
    const int mergeId = 1 + record * 64 + word;
    edit(after, tr("Set %1 of %2").arg(info ? Text(info->name) : QStringLiteral("w%1").arg(word), KindName(r.id())),
         mergeId, record);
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

void StudioWindow::warnIfOutOfRange(int record, int word, int32_t value) {
    const vyx::WordInfo* info = vyx::FindEffectWord(doc_.records[record].id(), word);
    if (!info || info->clamp.kind == vyx::ClampKind::None) return statusBar()->clearMessage();
    const auto range = vyx::SuggestedRange(*info, doc_.width(), doc_.height());
    if (range && (value < range->low || value > range->high)) {
        statusBar()->showMessage(tr("%1 = %2 is out of range: the effect clamps it (%3)")
                                     .arg(Text(info->name))
                                     .arg(value)
                                     .arg(QString::fromStdString(vyx::ClampText(info->clamp))));
    } else {
        statusBar()->clearMessage();
    }
}

void StudioWindow::replaceDocument(const Document& doc, int select) {
    const bool sameShape = doc.records.size() == doc_.records.size() &&
                           std::equal(doc.records.begin(), doc.records.end(), doc_.records.begin(),
                                      [](const StudioRecord& a, const StudioRecord& b) { return a.id() == b.id(); });
    doc_ = doc;
    // Frames of the old document are no longer what it renders.
    stopAnimation();
    renderer_->cancelFrames();
    frames_.clear();
    refreshRecords();
    if (select >= -1) selectRecord(select);
    if (sameShape && selectedRecord() == wordsRecord_ && wordsRecord_ >= 0) {
        refreshWordValues();
    } else {
        rebuildWords();
    }
    requestRender();
    updateTitle();
}

void StudioWindow::refreshRecords() {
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
        item->setCheckState(kColumnOn, r.words[2] == 0 ? Qt::Checked : Qt::Unchecked);
        item->setCheckState(kColumnTileable, r.flag ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(kColumnName, QStringLiteral("effect id %1").arg(r.id()));
    }
}

void StudioWindow::selectRecord(int index) {
    {
        const QSignalBlocker block(records_);
        records_->setCurrentItem(index >= 0 ? records_->topLevelItem(index) : nullptr);
    }
    if (selectedRecord() != wordsRecord_) rebuildWords();
}

int StudioWindow::selectedRecord() const {
    QTreeWidgetItem* item = records_->currentItem();
    return item ? records_->indexOfTopLevelItem(item) : -1;
}

void StudioWindow::rebuildWords() {
    while (wordsForm_->rowCount() > 0) wordsForm_->removeRow(0);
    const int index = selectedRecord();
    wordsRecord_ = index;
    if (index < 0) {
        wordsKind_ = 0;
        wordsTitle_->setText(doc_.records.empty() ? tr("Add an effect to start.") : tr("Select an effect."));
        return;
    }
    const StudioRecord& r = doc_.records[index];
    wordsKind_ = r.id();
    wordsTitle_->setText(tr("<b>%1. %2</b> (effect %3)").arg(index).arg(KindName(r.id())).arg(r.id()));
    for (const vyx::WordInfo& w : vyx::EffectWordTable(r.id()).words) {
        // The stored length and the packed length of image layers follow from the image.
        if (vyx::CarriesImage(r.id()) && (w.word == 3 || w.word == 13)) continue;
        const int word = w.word;
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* spin = new QSpinBox;
        spin->setObjectName(QStringLiteral("w%1").arg(word));
        spin->setRange(INT_MIN, INT_MAX);
        spin->setValue(r.words[word]);
        spin->setToolTip(WordToolTip(w));
        spin->setKeyboardTracking(false);
        spin->setFixedWidth(110);
        spin->installEventFilter(this);
        if (!w.values.empty()) {
            auto* choice = new QComboBox;
            choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            choice->setMinimumContentsLength(8);
            choice->setObjectName(QStringLiteral("w%1-choice").arg(word));
            for (const vyx::WordValue& v : w.values) {
                choice->addItem(QStringLiteral("%1 %2").arg(v.value).arg(Text(v.name)), v.value);
            }
            choice->setCurrentIndex(choice->findData(r.words[word]));
            connect(choice, &QComboBox::activated, this,
                    [spin, choice](int i) { spin->setValue(choice->itemData(i).toInt()); });
            layout->addWidget(choice, 1);
        } else if (const auto range = vyx::SuggestedRange(w, doc_.width(), doc_.height())) {
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setMinimumWidth(60);
            slider->setObjectName(QStringLiteral("w%1-slider").arg(word));
            slider->setRange(range->low, range->high);
            slider->setValue(r.words[word]);
            connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
            layout->addWidget(slider, 1);
        } else {
            layout->addStretch(1);
        }
        layout->addWidget(spin);
        auto* reset = new QToolButton;
        reset->setObjectName(QStringLiteral("w%1-reset").arg(word));
        reset->setText(QStringLiteral("↺"));
        reset->setToolTip(tr("Back to the default, %1").arg(DefaultText(w)));
        connect(reset, &QToolButton::clicked, spin, [spin, fallback = w.fallback] { spin->setValue(fallback); });
        layout->addWidget(reset);
        connect(spin, &QSpinBox::valueChanged, this, [this, word](int value) { setWord(wordsRecord_, word, value); });
        QString label = QStringLiteral("w%1 %2").arg(word).arg(Text(w.name));
        if (const auto unit = vyx::WordUnitName(w.unit); !unit.empty() && w.unit != vyx::WordUnit::Level) {
            label += QStringLiteral(" (%1)").arg(Text(unit));
        }
        auto* name = new QLabel(label);
        name->setToolTip(WordToolTip(w) + tr("\ndefault: %1").arg(DefaultText(w)));
        if (!w.read) name->setEnabled(false);
        wordsForm_->addRow(name, row);
    }
}

void StudioWindow::refreshWordValues() {
    const StudioRecord& r = doc_.records[wordsRecord_];
    for (int word = 3; word < static_cast<int>(r.words.size()); ++word) {
        const int32_t value = r.words[word];
        if (auto* spin = wordsPanel_->findChild<QSpinBox*>(QStringLiteral("w%1").arg(word))) {
            const QSignalBlocker block(spin);
            spin->setValue(value);
        }
        if (auto* slider = wordsPanel_->findChild<QSlider*>(QStringLiteral("w%1-slider").arg(word))) {
            const QSignalBlocker block(slider);
            slider->setValue(value);
        }
        if (auto* choice = wordsPanel_->findChild<QComboBox*>(QStringLiteral("w%1-choice").arg(word))) {
            const QSignalBlocker block(choice);
            choice->setCurrentIndex(choice->findData(value));
        }
    }
}

void StudioWindow::requestRender() {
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
    shown_ = number;
    renderTime_->setText(tr("%1 x %2, rendered in %3 ms").arg(image.width()).arg(image.height()).arg(ms, 0, 'f', 1));
    updatePreview();
}

void StudioWindow::showFailure(quint64 number, const QString& message) {
    if (number != renderer_->lastRequested()) return;
    shown_ = number;
    statusBar()->showMessage(message);
}

// An incomplete picture must not pass for the script's image.
void StudioWindow::showWorkCut(quint64 number, int record, int effectId) {
    if (number != renderer_->lastRequested()) return;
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

const QImage& StudioWindow::shownImage() const { return playFrame_ >= 0 ? frames_[playFrame_] : image_; }

void StudioWindow::updatePreview() {
    const QImage& image = shownImage();
    if (image.isNull()) return preview_->clear();
    QImage shown = image;
    if (tiled_) {
        shown = QImage(image.width() * 2, image.height() * 2, QImage::Format_RGB32);
        QPainter p(&shown);
        for (int i = 0; i < 4; ++i) p.drawImage((i % 2) * image.width(), (i / 2) * image.height(), image);
    }
    QPixmap pixmap = QPixmap::fromImage(shown);
    if (zoom_ == Zoom::Two) {
        pixmap = pixmap.scaled(shown.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else if (zoom_ == Zoom::Fit) {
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
    setWindowTitle(QStringLiteral("%1[*] (%2 x %3) - VYX Studio").arg(name).arg(doc_.width()).arg(doc_.height()));
    setWindowModified(!undo_->isClean());
}

void StudioWindow::showMessage(const QString& title, const QString& text) {
    lastMessage_ = text;
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void StudioWindow::rememberRecent(const QString& path) {
    QSettings settings;
    QStringList recent = settings.value(QStringLiteral("recentFiles")).toStringList();
    const QString full = QFileInfo(path).absoluteFilePath();
    recent.removeAll(full);
    recent.prepend(full);
    while (recent.size() > kMaxRecent) recent.removeLast();
    settings.setValue(QStringLiteral("recentFiles"), recent);
    refreshRecentMenu();
}

void StudioWindow::refreshRecentMenu() {
    recentMenu_->clear();
    const QStringList recent = QSettings().value(QStringLiteral("recentFiles")).toStringList();
    for (const QString& path : recent) {
        recentMenu_->addAction(QFileInfo(path).fileName(), this, [this, path] {
            if (maybeSave()) openFile(path);
        })->setToolTip(path);
    }
    recentMenu_->setEnabled(!recent.isEmpty());
}

bool StudioWindow::save() {
    if (!path_.isEmpty()) return saveTo(path_);
    const QString path = QFileDialog::getSaveFileName(this, tr("Save script"), QString(), tr("Scripts (*.vys)"));
    return !path.isEmpty() && saveTo(path);
}

bool StudioWindow::maybeSave() {
    if (undo_->isClean()) return true;
    const auto answer = QMessageBox::question(this, tr("Unsaved changes"),
                                              tr("The script has changes that are not saved. Save them?"),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Save) return save();
    return answer == QMessageBox::Discard;
}

void StudioWindow::chooseAndAdd() {
    AddEffectDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted) addRecord(dialog.chosen());
}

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
    animRecord_ = spin(tr("Record"), 0, vyx::kMaxRecords - 1, animation_.record, QStringLiteral("anim-record"));
    animWord_ = spin(tr("Word"), 3, 19, animation_.word, QStringLiteral("anim-word"));
    animStep_ = spin(tr("Step per frame"), INT_MIN, INT_MAX, animation_.step, QStringLiteral("anim-step"));
    animFrames_ = spin(tr("Frames"), 1, 1000, animation_.frames, QStringLiteral("anim-frames"));
    animFps_ = spin(tr("Frames per second"), 1, 100, animation_.fps, QStringLiteral("anim-fps"));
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
    for (const auto& a : actions) {
        auto* b = new QPushButton(a.text);
        connect(b, &QPushButton::clicked, this, [this, run = a.run] {
            setAnimation({animRecord_->value(), animWord_->value(), animStep_->value(), animFrames_->value(),
                           animFps_->value()});
            run();
        });
        buttons->addWidget(b);
    }
    form->addRow(buttons);
    auto* dock = new QDockWidget(tr("Animation"), this);
    dock->setObjectName(QStringLiteral("animation"));
    dock->setWidget(panel);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->hide();
    QMenu* view = nullptr;
    for (QAction* a : menuBar()->actions()) {
        if (a->menu() && a->text() == tr("&View")) view = a->menu();
    }
    if (view) {
        view->addSeparator();
        view->addAction(dock->toggleViewAction());
    }
}

void StudioWindow::setAnimation(const Animation& a) {
    const bool same = a.record == animation_.record && a.word == animation_.word && a.step == animation_.step &&
                      a.frames == animation_.frames;
    animation_ = a;
    for (auto [box, value] : {std::pair{animRecord_, a.record}, {animWord_, a.word}, {animStep_, a.step},
                              {animFrames_, a.frames}, {animFps_, a.fps}}) {
        const QSignalBlocker block(box);
        box->setValue(value);
    }
    if (!same) {
        stopAnimation();
        renderer_->cancelFrames();
        frames_.clear();
    }
}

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
    renderer_->renderFrames(++batch_, std::move(vys), animation_.record, animation_.word, animation_.step,
                            animation_.frames);
}

void StudioWindow::playAnimation() {
    QString why;
    if (!animationFits(why)) return showMessage(tr("Cannot animate"), why);
    if (frames_.isEmpty()) renderAnimationFrames();
    playFrame_ = -1;
    playTimer_->start(1000 / std::max(1, animation_.fps));
}

void StudioWindow::stopAnimation() {
    playTimer_->stop();
    playFrame_ = -1;
    updatePreview();
}

bool StudioWindow::playing() const { return playTimer_->isActive(); }

void StudioWindow::showFrame(quint64 batch, int frame, const QImage& image) {
    // Frames arrive in order; those of a batch given up are dropped.
    if (batch != batch_ || frame != frames_.size() + 1) return;
    frames_.append(image);
}

void StudioWindow::advanceFrame() {
    if (frames_.isEmpty()) return;
    // Wait at the last frame rendered so far until the rest arrive.
    const bool all = frames_.size() == animation_.frames;
    playFrame_ = playFrame_ + 1 < frames_.size() ? playFrame_ + 1 : (all ? 0 : frames_.size() - 1);
    updatePreview();
}

void StudioWindow::exportAnimation(const QString& output) {
    QString why;
    std::vector<uint8_t> vys;
    std::string error;
    if (!animationFits(why)) {
        showMessage(tr("Cannot export the animation"), why);
        return emit animationExported(false, why);
    }
    // `vyx animate` reads its script from a file.
    QTemporaryFile script(QDir::tempPath() + QStringLiteral("/vyx-studio-XXXXXX.vys"));
    script.setAutoRemove(false);
    if (!DocumentVys(doc_, vys, error) || !script.open() ||
        script.write(reinterpret_cast<const char*>(vys.data()), static_cast<qint64>(vys.size())) !=
            static_cast<qint64>(vys.size())) {
        why = error.empty() ? tr("cannot write a temporary file") : QString::fromStdString(error);
        showMessage(tr("Cannot export the animation"), why);
        return emit animationExported(false, why);
    }
    script.close();
    vyx::tool::AnimateOptions o;
    o.script = script.fileName().toStdString();
    o.record = animation_.record;
    o.word = animation_.word;
    o.step = animation_.step;
    o.frames = animation_.frames;
    o.fps = animation_.fps;
    o.output = output.toStdString();
    o.quiet = true;
    renderer_->runOnEngine([this, o] {
        std::string reason;
        const int status = vyx::tool::Animate(o, reason);
        QFile::remove(QString::fromStdString(o.script));
        // The temporary file means nothing to the user: name the script instead.
        const QString text = QString::fromStdString(reason).replace(QString::fromStdString(o.script), tr("the script"));
        QMetaObject::invokeMethod(this, [this, status, text] {
            // Frames the work limit cut short are written all the same; say they are incomplete.
            const bool written = status == vyx::tool::kExitOk || status == vyx::tool::kExitWorkLimit;
            if (status == vyx::tool::kExitWorkLimit) showMessage(tr("Animation exported incomplete"), text);
            if (!written) showMessage(tr("Cannot export the animation"), text);
            emit animationExported(written, text);
        });
    });
}

bool StudioWindow::eventFilter(QObject* watched, QEvent* event) {
    // Undo and redo keys undo the script, not the typing in a word's box.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->ignore();
            return true;
        }
    }
    // Dragging the picture pans it.
    if (watched == preview_ && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (event->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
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
