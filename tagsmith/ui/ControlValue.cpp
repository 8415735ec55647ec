/*
 * Moves a setting between a widget and a ChoiceBox or text by trying the widget's type against a
 * chain of qobject_cast. Reading and writing handle the same four kinds, and a cast of null gives
 * null, so a null control drops through to the final false.
 */
#include "ControlValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include "RadioGroup.h"

namespace ui {

namespace {
QStringList ItemsOf(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items.append(combo->itemText(i));
    return items;
}
}  // namespace

bool ReadControl(const QWidget* control, ChoiceBox& box, QString& text)
{
    if (auto* combo = qobject_cast<const QComboBox*>(control)) {
        box.items = ItemsOf(combo);
        box.itemIndex = combo->currentIndex();
    } else if (auto* radio = qobject_cast<const RadioGroup*>(control)) {
        // Entries already in the box win over the button captions, so a caller's own list survives
        // the read; the combo branch replaces it.
        if (box.items.isEmpty())
            for (int i = 0; i < radio->count(); ++i) box.items.append(radio->button(i)->text());
        box.itemIndex = radio->itemIndex();
    } else if (auto* check = qobject_cast<const QCheckBox*>(control)) {
        box.itemIndex = check->isChecked() ? 1 : 0;
    } else if (auto* edit = qobject_cast<const QLineEdit*>(control)) {
        text = edit->text();
    } else {
        return false;
    }
    return true;
}

bool WriteControl(QWidget* control, const ChoiceBox& box, const QString& text)
{
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        const QSignalBlocker blocker(combo);
        // clear() loses the current position, so the selection is set after any refill.
        if (ItemsOf(combo) != box.items) {
            combo->clear();
            combo->addItems(box.items);
        }
        // A position past the end shows no selection: with 3 entries, 2 stays 2 but 3 becomes -1.
        combo->setCurrentIndex(box.itemIndex < combo->count() ? box.itemIndex : -1);
    } else if (auto* radio = qobject_cast<RadioGroup*>(control)) {
        const QSignalBlocker blocker(radio);
        radio->setItemIndex(box.itemIndex);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        const QSignalBlocker blocker(check);
        check->setChecked(box.itemIndex == 1);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else {
        return false;
    }
    return true;
}

}  // namespace ui
