// The words panel: one row per parameter word of the selected record, with
// the control its kind calls for (a list of named values, a slider over its
// range, or a box alone), a reset to the default, and its meaning as a tip.
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <climits>

#include "effects/effect_words.h"
#include "engine/script_format.h"
#include "studio_text.h"
#include "studio_window.h"

namespace studio {
namespace {

QString WordToolTip(const vyx::WordInfo& w) {
    // The tip always starts with the meaning. Unit, clamp and unread lines are added only when
    // they apply.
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
    // The default is shown as its number, followed by its value name when that value has one.
    return name.empty() ? QString::number(w.fallback) : QStringLiteral("%1 %2").arg(w.fallback).arg(Text(name));
}

QLabel* WordLabel(const vyx::WordInfo& w) {
    QString text = QStringLiteral("w%1 %2").arg(w.word).arg(Text(w.name));
    // The Level unit is left out of the label, though the tooltip still gives it.
    if (const auto unit = vyx::WordUnitName(w.unit); !unit.empty() && w.unit != vyx::WordUnit::Level) {
        text += QStringLiteral(" (%1)").arg(Text(unit));
    }
    auto* label = new QLabel(text);
    label->setToolTip(WordToolTip(w) + QStringLiteral("\ndefault: %1").arg(DefaultText(w)));
    // Words the engine does not read are greyed out, but they can still be edited.
    if (!w.read) label->setEnabled(false);
    return label;
}

// The box that holds the word's value; the other controls set it.
QSpinBox* WordBox(const vyx::WordInfo& w, int32_t value) {
    auto* spin = new QSpinBox;
    // refreshWordValues finds the box again by this object name.
    spin->setObjectName(QStringLiteral("w%1").arg(w.word));
    // The full int range lets any stored value, even one outside the effect's suggested range,
    // show unclamped.
    spin->setRange(INT_MIN, INT_MAX);
    spin->setValue(value);
    spin->setToolTip(WordToolTip(w));
    // Without keyboard tracking, typing emits valueChanged only when the number is committed, so
    // each finished entry makes one edit rather than one per keystroke.
    spin->setKeyboardTracking(false);
    spin->setFixedWidth(110);
    return spin;
}

QComboBox* WordChoice(const vyx::WordInfo& w, int32_t value, QSpinBox* spin) {
    auto* choice = new QComboBox;
    choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choice->setMinimumContentsLength(8);
    choice->setObjectName(QStringLiteral("w%1-choice").arg(w.word));
    for (const vyx::WordValue& v : w.values) {
        choice->addItem(QStringLiteral("%1 %2").arg(v.value).arg(Text(v.name)), v.value);
    }
    // A value that matches no named value gives index -1, so the combo shows nothing selected.
    choice->setCurrentIndex(choice->findData(value));
    // activated fires only on user choices, so setting the index programmatically writes nothing.
    // The choice is applied through the spin box, whose valueChanged makes the edit.
    QObject::connect(choice, &QComboBox::activated, spin,
                     [spin, choice](int i) { spin->setValue(choice->itemData(i).toInt()); });
    return choice;
}

QSlider* WordSlider(int word, vyx::WordRange range, int32_t value, QSpinBox* spin) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setMinimumWidth(60);
    slider->setObjectName(QStringLiteral("w%1-slider").arg(word));
    // QSlider clamps its own position to the range, but the spin box keeps the true value.
    slider->setRange(range.low, range.high);
    slider->setValue(value);
    // The slider drives the box one way only. The slider is moved back by refreshWordValues after
    // the edit goes through replaceDocument.
    QObject::connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
    return slider;
}

QToolButton* ResetButton(const vyx::WordInfo& w, QSpinBox* spin) {
    auto* reset = new QToolButton;
    reset->setObjectName(QStringLiteral("w%1-reset").arg(w.word));
    reset->setText(QStringLiteral("↺"));
    reset->setToolTip(QStringLiteral("Back to the default, %1").arg(DefaultText(w)));
    // If the value already equals the default, setValue emits nothing and no edit is made.
    QObject::connect(reset, &QToolButton::clicked, spin, [spin, fallback = w.fallback] { spin->setValue(fallback); });
    return reset;
}

}  // namespace

void StudioWindow::rebuildWords() {
    while (wordsForm_->rowCount() > 0) wordsForm_->removeRow(0);
    const int index = selectedRecord();
    // wordsRecord_ is set even for -1, so replaceDocument and selectRecord can tell which record
    // the panel shows.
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
        // Each row reads the record's current value for its word.
        wordsForm_->addRow(WordLabel(w), wordRow(w, r.words[w.word]));
    }
}

QWidget* StudioWindow::wordRow(const vyx::WordInfo& w, int32_t value) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QSpinBox* spin = WordBox(w, value);
    // The filter gives the box's undo keys to the window; see eventFilter.
    spin->installEventFilter(this);
    if (!w.values.empty()) {
        layout->addWidget(WordChoice(w, value, spin), 1);
    } else if (const auto range = vyx::SuggestedRange(w, doc_.width(), doc_.height())) {
        layout->addWidget(WordSlider(w.word, *range, value, spin), 1);
    } else {
        layout->addStretch(1);
    }
    layout->addWidget(spin);
    layout->addWidget(ResetButton(w, spin));
    // The lambda reads wordsRecord_ when the value changes rather than capturing the index.
    // setWord rejects it when it is -1.
    connect(spin, &QSpinBox::valueChanged, this, [this, word = w.word](int v) { setWord(wordsRecord_, word, v); });
    return row;
}

void StudioWindow::refreshWordValues() {
    // This needs wordsRecord_ to be a valid index. replaceDocument calls it only when wordsRecord_
    // is at least 0 and the shape is unchanged.
    const StudioRecord& r = doc_.records[wordsRecord_];
    for (int word = 3; word < static_cast<int>(r.words.size()); ++word) {
        const int32_t value = r.words[word];
        // Words skipped by rebuildWords have no widgets, so these lookups find nothing and are
        // passed over.
        if (auto* spin = wordsPanel_->findChild<QSpinBox*>(QStringLiteral("w%1").arg(word))) {
            // Signals are blocked so showing the new value does not send it back through setWord
            // as a fresh edit.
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

void StudioWindow::warnIfOutOfRange(int record, int word, int32_t value) {
    const vyx::WordInfo* info = vyx::FindEffectWord(doc_.records[record].id(), word);
    // Words the effect does not clamp, or has no entry for, only clear the status bar.
    if (!info || info->clamp.kind == vyx::ClampKind::None) return statusBar()->clearMessage();
    const auto range = vyx::SuggestedRange(*info, doc_.width(), doc_.height());
    // With no suggested range, no warning is given. For example, with a range of 0 to 255, a value
    // of 300 reports that the effect clamps it.
    if (range && (value < range->low || value > range->high)) {
        statusBar()->showMessage(tr("%1 = %2 is out of range: the effect clamps it (%3)")
                                     .arg(Text(info->name))
                                     .arg(value)
                                     .arg(QString::fromStdString(vyx::ClampText(info->clamp))));
    } else {
        statusBar()->clearMessage();
    }
}

}  // namespace studio
