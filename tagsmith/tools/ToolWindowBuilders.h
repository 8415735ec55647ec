// The tool windows (information, status, command test, test prints) build their buttons, labels,
// button rows and icon with the widget kit; these are its names as the tool windows use them.
#pragma once

#include <QString>

#include "WidgetKit.h"

namespace tools {

// A push button that never acts on Enter: nothing reaches a printer but a deliberate press.
using ui::NewButton;
// The row of buttons at the foot of a window: leading (may be null) on the left, the buttons
// on the right.
using ui::ButtonRow;
// The program's icon ("icons/icon.ico" in the program folder) on the window, when it exists.
using ui::LoadWindowIcon;

// A label named objectName; buddy (may be null) is the control it names for accessibility
// and keyboard mnemonics.
inline QLabel* NewLabel(QWidget* parent, const char* objectName, QWidget* buddy = nullptr)
{
    return ui::NewLabel(parent, objectName, QString(), buddy);
}

}  // namespace tools
