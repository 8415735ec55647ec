// A choice box without a toolkit: the texts of a drop-down list and the selected index. The value
// lists fill and select in it; a window copies it into its combo box and back.
#pragma once

#include <QString>
#include <QStringList>

struct ChoiceBox {
    QStringList items;
    int itemIndex = -1;  // -1: nothing selected

    void Clear()
    {
        items.clear();
        itemIndex = -1;
    }
    void Add(const QString& text) { items.append(text); }
    int Count() const { return static_cast<int>(items.size()); }
    // Selects index when it names an entry; otherwise nothing is selected.
    void Select(int index) { itemIndex = index >= 0 && index < Count() ? index : -1; }
    // Selects the first entry (nothing when the box is empty).
    void SelectFirst() { itemIndex = items.isEmpty() ? -1 : 0; }
    QString SelectedText() const { return itemIndex >= 0 && itemIndex < Count() ? items[itemIndex] : QString(); }
};
