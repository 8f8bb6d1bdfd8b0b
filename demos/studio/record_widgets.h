// The record list's helpers: the dialog that picks a kind to add, and the
// list itself, whose drops become the window's undoable moves.
#pragma once
#include <QDialog>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QLineEdit;

namespace studio {

// The 59 kinds grouped by family, filtered as the user types. Return takes
// the kind chosen: the one match left, or the one Up and Down moved to.
class AddEffectDialog : public QDialog {
public:
    explicit AddEffectDialog(QWidget* parent);
    // The effect id picked, or 0.
    int32_t chosen() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter(const QString& text);
    // The kinds the filter leaves, in the order shown.
    std::vector<QTreeWidgetItem*> shownKinds() const;
    // Moves the choice `by` places among the shown kinds.
    void stepChoice(int by);

    QLineEdit* filter_;
    QTreeWidget* tree_;
};

// The record list; a drop moves the dragged record through the window's
// undoable edit instead of letting the view move its row.
class RecordList : public QTreeWidget {
public:
    std::function<void(int from, int to)> onDrop;

protected:
    void dropEvent(QDropEvent* event) override;
};

}  // namespace studio
