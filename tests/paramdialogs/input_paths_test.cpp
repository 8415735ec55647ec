// How text reaches the edits of the block dialogs: the filters and length limits hold for every
// way the user puts text in (typing, committed input-method text, paste, keys with Ctrl and
// Alt), and Enter in an edit corrects that edit and writes nothing.
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include "print_fixture.h"

namespace blockdialogs {
namespace {

// Puts text into the edits of real dialogs by input method, by paste and by keys with Ctrl and
// Alt, and checks that the same filter and length limit apply each way. A test opens a dialog on a
// starting block, lets Put insert text at the cursor, and compares the edit's text; some go on to
// click Set and compare the bytes the printer then holds. Enter is tested apart: it may correct
// its edit but must not set off a write.
enum class Way { InputMethod,
                 Paste,
                 CtrlAltKey };

const char* WayName(Way way)
{
    switch (way) {
        case Way::InputMethod:
            return "input method";
        case Way::Paste:
            return "paste";
        case Way::CtrlAltKey:
            return "Ctrl+Alt key";
    }
    // Reached only with a value outside the enumerators; the function must still return a text for
    // the failure message.
    return "";
}

// Puts text into the edit at its cursor the way the user would.
void Put(QLineEdit* edit, Way way, const QString& text)
{
    switch (way) {
        case Way::InputMethod: {
            // Arrives as one event carrying the whole text, so a filter that looks at key presses
            // alone would miss it.
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(edit, &commit);
            break;
        }
        case Way::Paste:
            QGuiApplication::clipboard()->setText(text);
            edit->paste();
            break;
        case Way::CtrlAltKey:
            for (const QChar typed : text) {
                // Ctrl and Alt together act as AltGr on many keyboards and then type ordinary
                // characters, so these presses must be filtered and not passed over as shortcuts.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::ControlModifier | Qt::AltModifier, QString(typed));
                QApplication::sendEvent(edit, &press);
            }
            break;
    }
}

class InputPaths : public BlockDialogTest {
protected:
    void SetUp() override
    {
        BlockDialogTest::SetUp();
        // Lists BTTYPE, the printer type the tests here open their dialogs with, under the
        // Bluetooth keys of W72 and X26.
        WriteTypeTable({{"W72WithBT", ",BTTYPE,"}, {"X26_ParameterSetting_WithBT", ",BTTYPE,"}});
    }
};

TEST_F(InputPaths, FiltersAndLimitsHoldForEveryWayTextEnters)
{
    // Unwanted characters are dropped one by one, and what is left is cut to the free room. The
    // order matters: "Shop Printer 1" without blanks gives the ten characters "ShopPrinte", while
    // cutting first would leave only "ShopPrint". After "98" a paste of "7654" still adds two
    // digits. Full-width digits are no ASCII digits and vanish.
    const struct {
        const char* className;
        const char* edit;
        Way way;
        const char* before;  // set by the program first
        QString inserted;
        const char* after;
    } cases[] = {
        {"T_frmParaSet_V24", "txtBTPWD", Way::InputMethod, "", QStringLiteral("１２３４"), ""},
        {"T_frmParaSet_V24", "txtBTPWD", Way::Paste, "", QStringLiteral("12a4"), "124"},
        {"T_frmParaSet_V24", "txtBTPWD", Way::Paste, "98", QStringLiteral("7654"), "9876"},
        {"T_frmParaSet_X26", "txtBTPWD", Way::CtrlAltKey, "1", QStringLiteral("x2"), "12"},
        {"T_frmParaSet_V24", "txtBTName", Way::InputMethod, "", QStringLiteral("打印 Ab"), "Ab"},
        {"T_frmParaSet_V24", "txtBTName", Way::Paste, "", QStringLiteral("Shop Printer 1"), "ShopPrinte"},
        {"T_frmParaSet_V24", "txtBTName", Way::CtrlAltKey, "Ab", QStringLiteral("c d\te"), "Abcde"},
        {"T_frmParaSet_X26", "txtBTName", Way::Paste, "", QStringLiteral("ABCDEFGHIJK"), "ABCDEFGHI"},
        {"T_frmParaSet_K31", "txtStopPrint", Way::InputMethod, "", QStringLiteral("１２３"), ""},
        {"T_frmParaSet_K31", "txtStopPrint", Way::Paste, "", QStringLiteral("2 5-5x"), "255"},
        {"T_frmParaSet_K31", "txtHOrigin", Way::Paste, "", QStringLiteral("+42"), "42"},
        {"T_frmParaSet_TMR226", "txtIP1", Way::CtrlAltKey, "", QStringLiteral("1a"), "1"},
        {"T_frmParaSet_X63", "txtLabelMaxLength", Way::Paste, "", QStringLiteral("1000"), "100"},
        // No character filter, only the length.
        {"T_frmParaSet_W72", "txtBTPWD", Way::Paste, "", QStringLiteral("ab cdef"), "ab c"},
        {"T_frmParaSet_TMR", "txtVoltageBetweenLabelGap", Way::InputMethod, "", QStringLiteral("1.25"), "1.2"},
    };
    for (const auto& c : cases) {
        Open(QString::fromLatin1(c.className), QStringLiteral("BTTYPE"), PatternBlock());
        // A fatal failure inside Open only leaves Open itself, so it has to be asked for here
        // before the dialog is used.
        if (HasFatalFailure()) return;
        QLineEdit* edit = Find<QLineEdit>(c.edit);
        ASSERT_TRUE(edit);
        edit->setText(QString::fromLatin1(c.before));
        // Cursor to the end with nothing selected, so the insertion follows the earlier text and
        // replaces none of it.
        edit->end(false);
        Put(edit, c.way, c.inserted);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.after)) << c.className << " " << c.edit << " " << WayName(c.way);
    }
}

// What the user did not put in stays: characters of a printer value outside the filter, and a
// printer value longer than the limit, which the user may shorten but not lengthen.
TEST_F(InputPaths, APrinterValueKeepsWhatTheUserDidNotType)
{
    virtualprinter::Block block = PatternBlock();
    // Twelve characters in a field of 16 bytes: two more than the edit lets a user enter, and one
    // of them outside the filter.
    Lay(block, 199, {'A', 'b', 0xE9, 'c', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 0, 0, 0, 0});
    Open("T_frmParaSet_V24", "BTTYPE", block);
    QLineEdit* name = Find<QLineEdit>("txtBTName");
    ASSERT_EQ(name->text(), QStringLiteral("Ab\u00E9cDEFGHIJK"));
    name->end(false);
    Put(name, Way::Paste, QStringLiteral("Z"));
    EXPECT_EQ(name->text(), QStringLiteral("Ab\u00E9cDEFGHIJK")) << "no room past the printer's own length";
    // Replacing keeps the length; the user's blank is dropped, the printer's \u00E9 stays.
    name->setSelection(10, 2);
    Put(name, Way::InputMethod, QStringLiteral("Z Y"));
    EXPECT_EQ(name->text(), QStringLiteral("Ab\u00E9cDEFGHIZY"));
    // Shortened, it does not grow back past the limit.
    name->backspace();
    Put(name, Way::Paste, QStringLiteral("Q"));
    EXPECT_EQ(name->text(), QStringLiteral("Ab\u00E9cDEFGHIZ"));
    dialog->btnSet->click();
    const Bytes written = PrinterBlock();
    // The eleven characters shown are stored in full and the remaining five bytes are zero; Set
    // does not cut the name to ten.
    EXPECT_EQ(Bytes(written.begin() + 199, written.begin() + 215),
              Bytes({'A', 'b', 0xE9, 'c', 'D', 'E', 'F', 'G', 'H', 'I', 'Z', 0, 0, 0, 0, 0}));
}

TEST_F(InputPaths, FilteredTextReachesThePrinterAsShown)
{
    Open("T_frmParaSet_V24", "BTTYPE", PatternBlock());
    QLineEdit* name = Find<QLineEdit>("txtBTName");
    QLineEdit* pin = Find<QLineEdit>("txtBTPWD");
    name->clear();
    Put(name, Way::InputMethod, QStringLiteral("打印 Ab"));
    pin->clear();
    Put(pin, Way::Paste, QStringLiteral("１２３４"));
    // Full-width digits never become bytes 11 12 13 14: the PIN stays empty and is refused.
    dialog->btnSet->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, LangText(QStringLiteral("_Err_BTPWD_Len")));
    // The refusal leaves the dialog open, so the PIN can be entered and Set pressed again below.
    EXPECT_EQ(BlockWrites(), 0);
    Put(pin, Way::Paste, QStringLiteral("4321"));
    dialog->btnSet->click();
    const Bytes written = PrinterBlock();
    EXPECT_EQ(Bytes(written.begin() + 20, written.begin() + 24), Bytes({'4', '3', '2', '1'}));
    EXPECT_EQ(Bytes(written.begin() + 199, written.begin() + 203), Bytes({'A', 'b', 0, 0}));
}

void PressEnter(QWidget* widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(widget, &press);
    // The release is sent too, so a control that reacts to either half of the stroke is covered.
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(widget, &release);
}

TEST_F(InputPaths, EnterCorrectsItsEditAndWritesNothing)
{
    const struct {
        const char* className;
        const char* control;
        const char* typed;  // null: the control is not an edit
        const char* afterEnter;
    } cases[] = {
        {"T_frmParaSet_K31", "txtHOrigin", "95", "89"},
        {"T_frmParaSet_K31", "txtStopPrint", "", "0"},
        {"T_frmParaSet_W72", "txtBTName", "Shop", "Shop"},
        {"T_frmParaSet_X63", "txtLabelMaxLength", "600", "500"},
        {"T_frmParaSet_TMR", "txtVoltageBetweenLabelGap", "3.4", "3.3"},
        {"T_frmParaSet_V24", "txtBTPWD", "12", "12"},
        {"T_frmParaSet_K31", "cmbDensity", nullptr, nullptr},
        {"T_frmParaSet_503", "gpbAutoPosition", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // Return and the keypad's Enter are different keys in Qt. Each gets a newly opened dialog,
        // so no correction carries over from the other.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            Open(QString::fromLatin1(c.className), QStringLiteral("BTTYPE"), PatternBlock());
            if (HasFatalFailure()) return;
            // In a QDialog, Enter clicks a default or auto-default button, and push buttons there
            // are auto-default unless told otherwise. Both must be off, or Enter in an edit would
            // write the block.
            EXPECT_FALSE(dialog->btnSet->isDefault() || dialog->btnSet->autoDefault()) << c.className;
            QWidget* control = dialog->Control(QString::fromLatin1(c.control));
            ASSERT_TRUE(control) << c.control;
            // Null for the combo box and the group; their rows have null texts, so edit is not
            // used for them.
            auto* edit = qobject_cast<QLineEdit*>(control);
            if (c.typed) edit->setText(QString::fromLatin1(c.typed));
            PressEnter(control, key);
            EXPECT_EQ(BlockWrites(), 0) << c.className << " " << c.control;
            EXPECT_TRUE(dialog->isVisible()) << c.className << " " << c.control;
            if (c.afterEnter) EXPECT_EQ(edit->text(), QString::fromLatin1(c.afterEnter)) << c.className << " " << c.control;
        }
    }
    // The button still writes.
    dialog->btnSet->click();
    EXPECT_EQ(BlockWrites(), 1);
}

}  // namespace
}  // namespace blockdialogs
