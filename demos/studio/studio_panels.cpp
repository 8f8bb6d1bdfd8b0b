// The window's three panels: the records on the left with their buttons, the
// preview in the centre, the selected record's words on the right.
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "record_widgets.h"
#include "studio_window.h"

namespace studio {

void StudioWindow::buildPanels() {
    auto* split = new QSplitter;
    // The panels go left to right: records, preview, words. Stretch factor 1 on index 1 gives the
    // preview any extra width.
    split->addWidget(buildRecordPanel());
    split->addWidget(buildPreview());
    split->addWidget(buildWordsPanel());
    split->setStretchFactor(1, 1);
    split->setSizes({250, 500, 450});
    setCentralWidget(split);

    renderTime_ = new QLabel;
    // The render time label sits permanently at the right of the status bar.
    statusBar()->addPermanentWidget(renderTime_);
}

QWidget* StudioWindow::buildRecordPanel() {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildRecordList());
    layout->addLayout(buildRecordButtons());
    return panel;
}

QWidget* StudioWindow::buildRecordList() {
    auto* list = new RecordList;
    // A drop becomes moveRecordTo, the same undoable move the arrow buttons use.
    list->onDrop = [this](int from, int to) { moveRecordTo(from, to); };
    // InternalMove enables dragging within the list; RecordList::dropEvent turns the drop into the
    // onDrop call.
    list->setDragDropMode(QAbstractItemView::InternalMove);
    records_ = list;
    records_->setColumnCount(4);
    records_->setHeaderLabels({tr("#"), tr("Effect"), tr("On"), tr("Tileable")});
    records_->setRootIsDecorated(false);
    // Every column sizes to its contents except the name column, which stretches. Turning off
    // last-section stretch keeps the Tileable column narrow.
    records_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    records_->header()->setSectionResizeMode(kColumnName, QHeaderView::Stretch);
    records_->header()->setStretchLastSection(false);
    // A change of selection rebuilds the words panel for the new record.
    connect(records_, &QTreeWidget::currentItemChanged, this, [this] { rebuildWords(); });
    // itemChanged fires for any change to an item, not only ticks, so recordChecked filters by
    // column and by the record's state.
    connect(records_, &QTreeWidget::itemChanged, this, &StudioWindow::recordChecked);
    return records_;
}

// A tick in the On or Tileable column becomes an undoable edit.
void StudioWindow::recordChecked(QTreeWidgetItem* item, int column) {
    const int index = records_->indexOfTopLevelItem(item);
    // An item with no matching record in doc_ is ignored.
    if (index < 0 || index >= static_cast<int>(doc_.records.size())) return;
    const bool checked = item->checkState(column) == Qt::Checked;
    const StudioRecord& r = doc_.records[index];
    // On is ticked when word 2 is 0. An edit is made only when the tick disagrees with the record:
    // ticking a record whose word 2 is 1 calls setDisabled(index, 0), and a tick that already
    // agrees makes no edit.
    if (column == kColumnOn && checked != (r.words[2] == 0)) setDisabled(index, checked ? 0 : 1);
    // Tileable is ticked when the flag byte is nonzero, and gets the same agreement check as On.
    if (column == kColumnTileable && checked != (r.flag != 0)) setFlag(index, checked ? 1 : 0);
}

QLayout* StudioWindow::buildRecordButtons() {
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
    // The stretch keeps the buttons packed to the left.
    buttons->addStretch(1);
    return buttons;
}

QWidget* StudioWindow::buildPreview() {
    preview_ = new QLabel;
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setAlignment(Qt::AlignCenter);
    previewArea_ = new QScrollArea;
    previewArea_->setWidget(preview_);
    // With resizing off, the label keeps its own size and the area scrolls instead of shrinking
    // the picture.
    previewArea_->setWidgetResizable(false);
    previewArea_->setAlignment(Qt::AlignCenter);
    previewArea_->setBackgroundRole(QPalette::Dark);
    // Events on the preview label go to the window's eventFilter.
    preview_->installEventFilter(this);
    preview_->setCursor(Qt::OpenHandCursor);
    return previewArea_;
}

QWidget* StudioWindow::buildWordsPanel() {
    wordsPanel_ = new QWidget;
    auto* wordsLayout = new QVBoxLayout(wordsPanel_);
    wordsTitle_ = new QLabel;
    wordsTitle_->setWordWrap(true);
    wordsLayout->addWidget(wordsTitle_);
    auto* formHolder = new QWidget;
    wordsForm_ = new QFormLayout(formHolder);
    wordsLayout->addWidget(formHolder);
    // The stretch keeps the form at the top of the panel.
    wordsLayout->addStretch();
    auto* wordsScroll = new QScrollArea;
    wordsScroll->setWidget(wordsPanel_);
    // The panel follows the scroll area's width, and the horizontal bar is off, so only vertical
    // scrolling is left.
    wordsScroll->setWidgetResizable(true);
    wordsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return wordsScroll;
}

}  // namespace studio
