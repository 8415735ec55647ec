// A radio group: a titled box of radio buttons of which at most one is selected, addressed by
// position (itemIndex, -1 when none is selected).
#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QHBoxLayout;
class QRadioButton;

class RadioGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit RadioGroup(QWidget* parent = nullptr);

    // Replaces the buttons with one per text; nothing is selected afterwards.
    void setItems(const QStringList& texts);
    // Renames the existing buttons in order (extra texts are ignored), keeping the selection.
    void setItemTexts(const QStringList& texts);
    int count() const;
    QRadioButton* button(int index) const;

    int itemIndex() const;
    // An index outside the buttons clears the selection.
    void setItemIndex(int index);

signals:
    void itemIndexChanged(int index);

private:
    QButtonGroup* group_;
    QHBoxLayout* layout_;
};
