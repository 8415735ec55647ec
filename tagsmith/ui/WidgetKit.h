// The pieces the windows build again and again, made one way: buttons that never act on Enter,
// lists that fit their entries, the row of Set and Close, labelled rows and address rows, a
// label naming its control for the accessibility tree, the fixed-dialog frame, the window icon,
// and the checked lookup of a control by its object name.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <initializer_list>

class QBoxLayout;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ui {

// Only a deliberate click writes to a printer: the button is no default button and does not
// become one when it has the focus, so Enter never reaches it.
void NoDefault(QPushButton* button);
// NoDefault for every push button the window owns at the moment of the call.
void EnterNeverWrites(QWidget* window);
// A push button named objectName, no default button.
QPushButton* NewButton(QWidget* parent, const char* objectName);

// A drop-down list named objectName, at least minimumWidth wide, whose width follows its entries
// as they change, as QComboBox::AdjustToContents does. That policy builds the list's popup at
// once, which is most of a combo box's cost; here the popup waits for its first use.
QComboBox* NewFittingCombo(QWidget* parent, const char* objectName, int minimumWidth);

// A label named objectName showing fixedText; buddy (may be null) is the control it names for
// the accessibility tree and the keyboard mnemonic.
QLabel* NewLabel(QWidget* parent, const char* objectName, const QString& fixedText = QString(),
                 QWidget* buddy = nullptr);
// Sets label's text, makes it control's caption and gives control the text as its accessible
// name.
void NameControl(QLabel* label, QWidget* control, const QString& text);

// The row of buttons at the foot of a window: leading (may be null) on the left, the buttons
// on the right.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons, QWidget* leading = nullptr);

struct SetCloseButtons {
    QPushButton* set = nullptr;
    QPushButton* close = nullptr;
};
// The row of Set and Close at the foot of a setting dialog, appended to outer: on the right, at
// least 90 pixels wide, neither a default button, named btnSet and btnClose.
SetCloseButtons AddSetCloseRow(QWidget* dialog, QBoxLayout* outer);

// Appends a row to grid: the caption label in the first column (null: the control spans the
// row), the control in the second, and after (may be null) beside the control. The label names
// the control, or the control a composite hands its focus to (a PIN edit with its toggle).
void AddLabelledRow(QGridLayout* grid, QLabel* label, QWidget* control, QWidget* after = nullptr);

// Four octet edits stem1 .. stem4 with a dot label (lblDot_<edit name>) before the second to
// fourth, side by side in one widget; spacing < 0 keeps the style's. The caller sizes the
// edits.
struct AddressRow {
    QWidget* row = nullptr;
    std::array<QLineEdit*, 4> octets{};
};
AddressRow NewAddressRow(QWidget* parent, const QString& stem, int spacing = -1);

// The frame of a fixed-size dialog: title bar, system menu and close button, nothing to resize
// or minimise.
void SetFixedDialogFlags(QWidget* dialog);
// The program's icon ("icons/icon.ico" in the program folder) on the window, when it exists.
void LoadWindowIcon(QWidget* window);

// The child control of window with that object name; null when there is none, with a warning
// that names the window and the control, so a control renamed on one side shows in the log
// and in the tests instead of crashing the window.
QWidget* FindControl(const QWidget* window, const QString& name);
// The names of those window lacks, in the given order.
QStringList MissingControls(const QWidget* window, const QStringList& names);

}  // namespace ui
