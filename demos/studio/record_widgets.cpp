/*
 * Builds the add-effect picker and the record list's drop handling. The picker is a tree of effect
 * kinds under family headings, narrowed by a search box. applyFilter hides the kinds that don't
 * match and any family left empty. shownKinds lists the visible kinds in display order, and both
 * applyFilter (to pick a sole match) and stepChoice (Up and Down typed in the search box, caught
 * by eventFilter) work from that list. chosen accepts only a visible kind, so every accept path
 * closes the dialog only with a real id. RecordList works out the source and target rows of a drop
 * and hands them to onDrop.
 */
#include "record_widgets.h"

#include <QDialogButtonBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <string_view>

#include "effects/effect_words.h"
#include "engine/kinds.h"
#include "studio_text.h"

namespace studio {

AddEffectDialog::AddEffectDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Add effect"));
    auto* layout = new QVBoxLayout(this);
    filter_ = new QLineEdit;
    filter_->setPlaceholderText(tr("Search by name"));
    filter_->setClearButtonEnabled(true);
    tree_ = new QTreeWidget;
    tree_->setHeaderHidden(true);
    // The map is only a lookup from family to its heading. Headings are appended to the tree in
    // the order their family first appears by id, not sorted by the map.
    std::map<std::string_view, QTreeWidgetItem*> families;
    for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
        const vyx::EffectWords kind = vyx::EffectWordTable(id);
        // Taking a reference into the map lets a missing family be created and stored in one step.
        QTreeWidgetItem*& parentItem = families[kind.family];
        if (!parentItem) parentItem = new QTreeWidgetItem(tree_, {Text(kind.family)});
        const QString name = Text(vyx::FindEffectKind(id)->name);
        // The shown text carries the id, so typing digits in the search box also matches by id.
        auto* item = new QTreeWidgetItem(parentItem, {QStringLiteral("%1  (%2)").arg(name).arg(id)});
        item->setData(0, Qt::UserRole, id);
        item->setToolTip(0, Text(kind.summary));
    }
    tree_->expandAll();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(filter_);
    layout->addWidget(tree_);
    layout->addWidget(buttons);
    // Family headings carry no id, so chosen() gives 0 for them. Return, double-click or OK then
    // leaves the dialog open, as it does when several matches remain and none is current.
    const auto acceptChosen = [this] {
        if (chosen()) accept();
    };
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) { applyFilter(text); });
    // Return in the search box takes the effect found; Up and Down move
    // through the matches without leaving the box.
    connect(filter_, &QLineEdit::returnPressed, this, acceptChosen);
    // Lets Up and Down be taken from the line edit before it handles them itself.
    filter_->installEventFilter(this);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, acceptChosen);
    connect(buttons, &QDialogButtonBox::accepted, this, acceptChosen);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(360, 480);
}

int32_t AddEffectDialog::chosen() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    return item && !item->isHidden() ? item->data(0, Qt::UserRole).toInt() : 0;
}

std::vector<QTreeWidgetItem*> AddEffectDialog::shownKinds() const {
    std::vector<QTreeWidgetItem*> shown;
    for (int f = 0; f < tree_->topLevelItemCount(); ++f) {
        QTreeWidgetItem* family = tree_->topLevelItem(f);
        for (int k = 0; k < family->childCount(); ++k) {
            if (!family->child(k)->isHidden()) shown.push_back(family->child(k));
        }
    }
    return shown;
}

void AddEffectDialog::applyFilter(const QString& text) {
    for (int f = 0; f < tree_->topLevelItemCount(); ++f) {
        QTreeWidgetItem* family = tree_->topLevelItem(f);
        bool any = false;
        for (int k = 0; k < family->childCount(); ++k) {
            // An empty search text is contained in every name, so clearing the box shows every
            // kind again.
            const bool match = family->child(k)->text(0).contains(text, Qt::CaseInsensitive);
            family->child(k)->setHidden(!match);
            any = any || match;
        }
        family->setHidden(!any);
    }
    // The one match left is the choice; a hidden one never is.
    const std::vector<QTreeWidgetItem*> shown = shownKinds();
    if (shown.size() == 1) {
        tree_->setCurrentItem(shown.front());
    } else if (tree_->currentItem() && tree_->currentItem()->isHidden()) {
        tree_->setCurrentItem(nullptr);
    }
}

void AddEffectDialog::stepChoice(int by) {
    const std::vector<QTreeWidgetItem*> shown = shownKinds();
    if (shown.empty()) return;
    const auto at = std::find(shown.begin(), shown.end(), tree_->currentItem());
    // With no visible current item, Down starts at the first match and Up at the last. Otherwise
    // the step is clamped and never wraps: with 3 shown and the last one current, Down gives index
    // 3, which clamps to 2.
    int index = at == shown.end() ? (by > 0 ? 0 : static_cast<int>(shown.size()) - 1)
                                  : static_cast<int>(at - shown.begin()) + by;
    index = std::clamp(index, 0, static_cast<int>(shown.size()) - 1);
    tree_->setCurrentItem(shown[index]);
}

bool AddEffectDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == filter_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            stepChoice(key == Qt::Key_Down ? 1 : -1);
            // Returning true consumes the key, so the cursor in the search box does not move.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RecordList::dropEvent(QDropEvent* event) {
    // The dragged row is taken to be the current item; with none, from is -1 and nothing moves.
    const int from = indexOfTopLevelItem(currentItem());
    const QModelIndex at = indexAt(event->position().toPoint());
    // A drop below every row targets the last row.
    int to = at.isValid() ? at.row() : topLevelItemCount() - 1;
    // The indices count rows after the dragged one is removed. Dragging row 1 above row 4 lands at
    // 3, because old row 4 sits at 3 once row 1 is gone. Dragging row 5 below row 2 lands at 3.
    if (at.isValid() && dropIndicatorPosition() == QAbstractItemView::BelowItem && to < from) ++to;
    if (at.isValid() && dropIndicatorPosition() == QAbstractItemView::AboveItem && to > from) --to;
    // Not accepting the drop keeps the view from moving the row itself; the document edit made
    // through onDrop is what moves it.
    event->ignore();
    if (from >= 0 && onDrop) onDrop(from, to);
}

}  // namespace studio
