// The record list's helpers: the dialog that picks a kind to add, and the
// list itself, whose drops become the window's undoable moves.
#pragma once
#include <QDialog>
#include <QTreeWidget>
#include <cstdint>
#include <functional>

class QLineEdit;

namespace studio {

// The 59 kinds grouped by family, filtered as the user types.
class AddEffectDialog : public QDialog {
public:
    explicit AddEffectDialog(QWidget* parent);
    // The effect id picked, or 0.
    int32_t chosen() const;

private:
    void applyFilter(const QString& text);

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
