// Small builders shared by the tool windows (information, status, command test, test prints).
#pragma once

#include <initializer_list>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace tools {

// A push button that never acts on Enter: nothing reaches a printer but a deliberate press.
QPushButton* NewButton(QWidget* parent, const char* objectName);
// A label named objectName; buddy (may be null) is the control it names for accessibility
// and keyboard mnemonics.
QLabel* NewLabel(QWidget* parent, const char* objectName, QWidget* buddy = nullptr);
// The row of buttons at the foot of a window: leading (may be null) on the left, the buttons
// on the right.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons, QWidget* leading = nullptr);
// The program's icon ("icons/icon.ico" in the program folder) on the window, when it exists.
void LoadWindowIcon(QWidget* window);

}  // namespace tools
