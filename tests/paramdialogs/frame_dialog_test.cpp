// The frame's show and apply sequences on real dialogs: failed read, failed write, Close,
// numbers that do not convert, range correction and key filters; and the language keys of
// every dialog of this frame in both shipped language sections.
#include <QDeadlineTimer>
#include <QKeyEvent>

#include "IniFile.h"
#include "frame_support.h"
#include "IniTexts.h"

namespace paramdialogs {
namespace {

// CloseNeverWrites expects one read for each name here, six in all, so its count has to follow a
// change to this list.
const char* const DialogClasses[] = {"T_frmParaSet_K31", "T_frmParaSet_K31_Seagull", "T_frmParaSet_W72",
                                     "T_frmParaSet_V58", "T_frmParaSet_V24", "T_frmParaSet_X26"};

// Processes events until the dialog has closed itself (or a generous limit passes).
bool WaitUntilClosed(QWidget* widget)
{
    QDeadlineTimer limit(10000);
    while (widget->isVisible() && !limit.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !widget->isVisible();
}

// Sends key presses through the edit's own event handling, so key filters and the length limit act
// as they do for a user; QLineEdit::setText would skip the filters. sendEvent is synchronous, so
// the text can be checked right after the call.
void Type(QWidget* edit, const QString& keys)
{
    for (QChar typed : keys) {
        QKeyEvent press(QEvent::KeyPress, typed == u' ' ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier,
                        QString(typed));
        QApplication::sendEvent(edit, &press);
    }
}

using FrameBehaviour = DialogTest;

// Show reads the block at once, so the fault has to be set on the printer before it. The failed
// read gives one message and starts a timer that closes the dialog; until then Set can still be
// clicked, and that click must send nothing.
TEST_F(FrameBehaviour, AFailedReadShowsItsTextAndClosesWithoutTouchingThePrinter)
{
    for (const char* className : DialogClasses) {
        ui.messages.clear();
        StartPrinter(PatternBlock());
        virtualprinter::Faults faults;
        faults.silence = true;
        printer->setFaults(faults);
        T_frmParaSet_Frame* frame = Show(className);
        ASSERT_NE(frame, nullptr) << className;
        EXPECT_FALSE(frame->ReadSucceeded());
        ASSERT_EQ(ui.messages.size(), 1u) << className;
        // The read error, with the deadline the silence ran out.
        EXPECT_TRUE(ui.messages[0].text.startsWith(LangText("_Err_ReadData"))) << className;
        EXPECT_EQ(ui.messages[0].caption, LangText("_MSG_Title_Error"));
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
        EXPECT_TRUE(frame->Timer1->isActive());
        EXPECT_EQ(frame->Timer1->interval(), 100);
        // Nothing was filled and Set cannot write the empty block.
        EXPECT_TRUE(frame->findChild<QLineEdit*>("txtStopPrint") == nullptr ||
                    frame->findChild<QLineEdit*>("txtStopPrint")->text().isEmpty());
        frame->btnSet->click();
        EXPECT_TRUE(WaitUntilClosed(frame)) << className;
        EXPECT_EQ(Count("block-write"), 0) << className;
        EXPECT_EQ(Count("block-read"), 1) << className;
    }
}

TEST_F(FrameBehaviour, AChecksumErrorIsAFailedRead)
{
    virtualprinter::Block block = PatternBlock();
    virtualprinter::SealBlock(block);
    // The bit is flipped after sealing and the printer is told not to seal again; a new seal would
    // make the block valid and the read would succeed.
    block[255] ^= 1;
    StartPrinter(block, false);
    T_frmParaSet_Frame* frame = Show("T_frmParaSet_W72");
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, LangText("_Err_CheckSum"));
    EXPECT_TRUE(WaitUntilClosed(frame));
    EXPECT_EQ(Count("block-write"), 0);
}

TEST_F(FrameBehaviour, AFailedWriteShowsTheParameterError)
{
    StartPrinter(PatternBlock());
    // A copy taken before the dialog opens. In the pattern byte 82, the txtStopPrint byte, holds
    // 82 * 7 + 3 = 577, which is 65 in 8 bits, so a 9 that got through would show in the final
    // comparison.
    const virtualprinter::Block read = printer->parameterBlock();
    T_frmParaSet_Frame* frame = Show("T_frmParaSet_K31");
    ASSERT_TRUE(frame && frame->ReadSucceeded());
    frame->findChild<QLineEdit*>("txtStopPrint")->setText("9");
    CurPortString = QStringLiteral("MEM,paramdialogs-nobody");  // the port no longer opens
    frame->btnSet->click();
    // One failure, one message: the open error names the port.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(LangText("_Err_OpenPort") + ": MEM,paramdialogs-nobody")) << ui.messages[0].text.toStdString();
    EXPECT_EQ(ui.messages[0].caption, LangText("_MSG_Title_Error"));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(printer->parameterBlock(), read);
}

// One printer serves all the dialogs, so the transcript adds up across the loop. Density is set to
// position 1 in each dialog before Close, and that edit must be dropped without a write or a
// message.
TEST_F(FrameBehaviour, CloseNeverWrites)
{
    StartPrinter(PatternBlock());
    for (const char* className : DialogClasses) {
        T_frmParaSet_Frame* frame = Show(className);
        ASSERT_TRUE(frame && frame->ReadSucceeded());
        frame->findChild<QComboBox*>("cmbDensity")->setCurrentIndex(1);
        frame->btnClose->click();
        EXPECT_FALSE(frame->isVisible()) << className;
    }
    EXPECT_EQ(Count("block-read"), 6);
    EXPECT_EQ(Count("block-write"), 0);
    EXPECT_TRUE(ui.messages.empty());
}

// A failed conversion must stop Set before anything is written. The dialog stays usable: once the
// text is corrected to 10, the same button writes once and byte 12, 87 in the pattern, becomes 10.
TEST_F(FrameBehaviour, TextThatIsNoNumberStopsSetAndKeepsTheDialogOpen)
{
    StartPrinter(PatternBlock());
    T_frmParaSet_Frame* frame = Show("T_frmParaSet_W72");
    ASSERT_TRUE(frame && frame->ReadSucceeded());
    auto* origin = frame->findChild<QLineEdit*>("txtHOrigin");
    origin->setText("1O");  // pasted: letter O
    frame->btnSet->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, ConversionErrorText("1O"));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(origin->text(), "1O");
    EXPECT_EQ(Count("block-write"), 0);

    // Leaving the edit reports the same and leaves the text for the user to fix.
    EXPECT_FALSE(frame->CheckValue(origin));
    EXPECT_EQ(ui.messages.size(), 2u);
    origin->setText("10");
    frame->btnSet->click();
    EXPECT_EQ(Count("block-write"), 1);
    EXPECT_EQ(printer->parameterBlock()[12], 10);
}

// CheckValue corrects the text in place and returns true, unlike for text that is no number. Empty
// or blank becomes 0, and a value past the top is pulled down to it: 95 to 89, 300 to 255. 89
// itself is kept.
TEST_F(FrameBehaviour, RangeCorrectionOfTheNumberEdits)
{
    StartPrinter(PatternBlock());
    T_frmParaSet_Frame* frame = Show("T_frmParaSet_K31");
    ASSERT_TRUE(frame && frame->ReadSucceeded());
    const struct {
        const char* edit;
        const char* typed;
        const char* after;
    } cases[] = {
        {"txtPrintToStop", "", "0"},
        {"txtHOrigin", "95", "89"},
        {"txtVOrigin", "89", "89"},
        {"txtStopPrint", "300", "255"},
        {"txtStopPrint", " ", "0"},
    };
    for (const auto& c : cases) {
        auto* edit = frame->findChild<QLineEdit*>(c.edit);
        edit->setText(c.typed);
        EXPECT_TRUE(frame->CheckValue(edit)) << c.edit;
        EXPECT_EQ(edit->text(), c.after) << c.edit << " '" << c.typed << "'";
    }
    // Set corrects too, so a value past the range never reaches the block cut to 8 bits.
    frame->findChild<QLineEdit*>("txtStopPrint")->setText("999");
    // Cut to 8 bits, the 999 above would be stored as 231 instead of 255. 90 is the first value
    // past the limit of txtHOrigin.
    frame->findChild<QLineEdit*>("txtHOrigin")->setText("90");
    frame->btnSet->click();
    EXPECT_EQ(printer->parameterBlock()[82], 255);
    EXPECT_EQ(printer->parameterBlock()[12], 89);
}

TEST_F(FrameBehaviour, KeyFiltersAndLengthsOfTheEdits)
{
    CurPrinterType = BluetoothType;
    StartPrinter(PatternBlock());
    T_frmParaSet_Frame* frame = Show("T_frmParaSet_V24");
    ASSERT_TRUE(frame && frame->ReadSucceeded());
    const struct {
        const char* edit;
        const char* typed;
        const char* after;
    } cases[] = {
        {"txtStopPrint", "1a2-3 4", "123"},          // digits, at most 3
        {"txtBTPWD", "9x8 76", "9876"},              // digits, at most 4
        {"txtBTName", "My Printer!", "MyPrinter!"},  // no blanks, at most 10
    };
    // Refused characters do not count towards the length: 1a2-3 4 gives the digits 1, 2, 3, and
    // the 4 is dropped as a fourth. My Printer! has eleven characters, ten without the blank, and
    // just fits.
    for (const auto& c : cases) {
        auto* edit = frame->findChild<QLineEdit*>(c.edit);
        edit->clear();
        Type(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), c.after) << c.edit;
    }
    EXPECT_EQ(frame->findChild<QLineEdit*>("txtBTPWD")->echoMode(), QLineEdit::Password);
}

TEST_F(FrameBehaviour, EveryLanguageKeyExistsInEnglishAndChinese)
{
    // The macro and the path are joined as string literals, so the macro has to end with a slash.
    // Keys are looked up in the shipped file itself.
    const QString file = QStringLiteral(TAGSMITH_SHIPPED_CONFIG_DIR "files/TagsmithForLabelLanguage.ini");
    const QString screenshots = qEnvironmentVariable("PARAMDIALOGS_SCREENSHOT_DIR");
    StartPrinter(PatternBlock());
    for (const char* className : DialogClasses) {
        for (const char* section : {"1033", "2052"}) {
            // Set before Show, so the new dialog takes its captions from this section.
            SetLanguageSection(QString::fromLatin1(section));
            T_frmParaSet_Frame* frame = Show(className);
            ASSERT_NE(frame, nullptr) << className;
            const QStringList keys = frame->LanguageKeys();
            // Guards the loop below: an empty key list would pass it without checking a key.
            EXPECT_GT(keys.size(), 8) << className;
            for (const QString& key : keys)
                EXPECT_FALSE(IniFile::Read(file, QString::fromLatin1(section), key).isEmpty())
                    << className << " [" << section << "] " << key.toStdString();
            // Every caption shown came from the file: no control was left without its text.
            EXPECT_FALSE(frame->windowTitle().isEmpty()) << className;
            if (!screenshots.isEmpty()) {
                QApplication::processEvents();
                // Gives names such as T_frmParaSet_W72_EN.png. Saving does not create the folder,
                // so it has to exist already.
                const QString name = QStringLiteral("%1/%2_%3.png").arg(screenshots, className, section == QLatin1String("1033") ? "EN" : "CN");
                EXPECT_TRUE(frame->grab().save(name)) << name.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace paramdialogs
