/*
 * Puts an exclusive QButtonGroup in a titled box and uses the button ids as positions. setItems
 * numbers the buttons from 0, so checkedId() is the position and already gives -1 when none is
 * checked.
 */
#include "RadioGroup.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent), group_(new QButtonGroup(this)), layout_(new QHBoxLayout(this))
{
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // Moving the selection toggles two buttons, the old one off and the new one on. Passing on
        // only the second gives one signal per move.
        if (checked) emit itemIndexChanged(id);
    });
}

void RadioGroup::setItems(const QStringList& texts)
{
    // buttons() returns a list of its own, so removing from the group does not disturb the loop.
    for (QAbstractButton* old : group_->buttons()) {
        group_->removeButton(old);
        delete old;
    }
    for (int i = 0; i < texts.size(); ++i) {
        auto* radio = new QRadioButton(texts[i], this);
        if (!objectName().isEmpty()) radio->setObjectName(objectName() + QStringLiteral("_Item") + QString::number(i));
        group_->addButton(radio, i);
        layout_->addWidget(radio);
    }
    layout_->addStretch(1);
}

void RadioGroup::setItemTexts(const QStringList& texts)
{
    for (int i = 0; i < texts.size() && i < count(); ++i) button(i)->setText(texts[i]);
}

int RadioGroup::count() const { return static_cast<int>(group_->buttons().size()); }

QRadioButton* RadioGroup::button(int index) const { return qobject_cast<QRadioButton*>(group_->button(index)); }

int RadioGroup::itemIndex() const { return group_->checkedId(); }

void RadioGroup::setItemIndex(int index)
{
    if (QRadioButton* radio = button(index)) {
        radio->setChecked(true);
        return;
    }
    // An exclusive group cannot be emptied by unchecking; lift the rule for a moment.
    if (QAbstractButton* checked = group_->checkedButton()) {
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
        // The idToggled handler ignores unchecking, so clearing has to be signalled here.
        emit itemIndexChanged(-1);
    }
}
