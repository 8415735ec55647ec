// The one way between a control and its value as the toolkit-free units hold it: a list
// (ChoiceBox: entries and the selected position) or a text. The block dialogs and the key
// dialogs both move their settings through it.
#pragma once

#include <QString>

#include "ChoiceBox.h"

class QWidget;

namespace ui {

// Takes what control shows: a combo box its entries and position, a radio group its position
// (and its buttons as entries when box has none), a check box position 1 when ticked and 0
// when not, an edit its text. False for any other control (and for null), leaving box and
// text as they were.
bool ReadControl(const QWidget* control, ChoiceBox& box, QString& text);
// Shows the value: a combo box the position (with box's entries when they differ from its
// own), a radio group the position, a check box ticked for position 1, an edit the text. Lists
// and check boxes change without signals; an edit's change is signalled as any setText. False
// for any other control (and for null).
bool WriteControl(QWidget* control, const ChoiceBox& box, const QString& text);

}  // namespace ui
