// Model rules of the print-setting, 503 and TMR dialogs: the TVK9 density list, the address
// edits following the address assignment, range correction when an edit is left, the language
// group (J17S rule, "OnlyChinese") and the caption keys in the shipped language file.
#include <QGroupBox>

#include "print_fixture.h"

namespace blockdialogs {
namespace {

class PrintRules : public BlockDialogTest {};

// Only the caption test walks this list, so a further dialog has its language keys looked up there
// only once its class name is added.
const QStringList OurDialogs = {
    "T_frmParaSet_J17D",
    "T_frmParaSet_B5",
    "T_frmParaSet_J17S",
    "T_frmParaSet_X63",
    "T_frmParaSet_ORB",
    "T_frmParaSet_TMR226",
    "T_frmParaSet_TVK9",
    "T_frmParaSet_TVK9_Seagull",
    "T_frmParaSet_503",
    "T_frmParaSet_503_Seagull",
    "T_frmParaSet_503_RQN88K",
    "T_frmParaSet_TMR",
};

TEST_F(PrintRules, Tvk9DensityRunsFromOneToSevenAndFallsBackToOne)
{
    // Position n in the list shows n + 1, so 6 is the last valid byte and shows "7"; 7 and 200 lie
    // past the end and show the first entry.
    const struct {
        uint8_t stored;
        const char* shown;
    } cases[] = {{0, "1"}, {6, "7"}, {7, "1"}, {200, "1"}};
    for (const auto& c : cases) {
        virtualprinter::Block block = PatternBlock();
        block[34] = c.stored;
        Open("T_frmParaSet_TVK9", "TVK9", block);
        EXPECT_EQ(Shown("cmbDensity"), c.shown) << "byte " << int(c.stored);
    }
}

TEST_F(PrintRules, AddressEditsAreEnabledExactlyForAFixedAddress)
{
    // switchTo is a position in the list, not a meaning: 0 is automatic in both TVK9 dialogs and
    // fixed in the other three. Each case moves to the position it does not start on, because a
    // combo box signals only a real change of index.
    const struct {
        const char* className;
        const char* type;
        uint8_t stored;
        bool enabledAfterRead;
        int switchTo;
        bool enabledAfterSwitch;
    } cases[] = {
        {"T_frmParaSet_TVK9", "TVK9", 0, false, 1, true},  // "ON" automatic, "OFF" fixed
        {"T_frmParaSet_TVK9_Seagull", "TVK9", 1, true, 0, false},
        {"T_frmParaSet_TMR226", "TMR226", 0, true, 1, false},  // position 0 is the fixed address
        {"T_frmParaSet_503", "CWE503B", 1, false, 0, true},
        {"T_frmParaSet_503_Seagull", "CWE503B", 0, true, 1, false},
    };
    // Eight of the twelve octets, at least two from each address, so a group left out of the
    // switching is noticed.
    const char* const edits[] = {"txtIP1", "txtIP4", "txtSubnet1", "txtSubnet4",
                                 "txtGateway1", "txtGateway4", "txtIP2", "txtGateway3"};
    for (const auto& c : cases) {
        virtualprinter::Block block = PatternBlock();
        block[84] = c.stored;
        Open(c.className, c.type, block);
        for (const char* edit : edits)
            EXPECT_EQ(Find<QLineEdit>(edit)->isEnabled(), c.enabledAfterRead) << c.className << " " << edit;
        Find<QComboBox>("cmbDHCP")->setCurrentIndex(c.switchTo);
        for (const char* edit : edits)
            EXPECT_EQ(Find<QLineEdit>(edit)->isEnabled(), c.enabledAfterSwitch) << c.className << " " << edit;
    }
}

TEST_F(PrintRules, LeavingANumberEditCorrectsItIntoItsRange)
{
    // The limits belong to the dialog, not to the edit name: txtLabelMinLength keeps 20 in TMR226,
    // while 10 becomes 38 in TMR. An empty edit becomes 0 in both rows that have one.
    const struct {
        const char* className;
        const char* type;
        const char* edit;
        const char* typed;
        const char* corrected;
    } cases[] = {
        {"T_frmParaSet_TMR226", "TMR226", "txtLabelMaxLength", "20", "38"},
        {"T_frmParaSet_TMR226", "TMR226", "txtMarkMaxLength", "999", "400"},
        {"T_frmParaSet_TMR226", "TMR226", "txtLabelMinLength", "20", "20"},  // no range of its own
        {"T_frmParaSet_TMR226", "TMR226", "txtLabelMinLength", "", "0"},
        {"T_frmParaSet_TMR226", "TMR226", "txtIP1", "300", "255"},
        {"T_frmParaSet_TVK9", "TVK9", "txtGateway4", "256", "255"},
        {"T_frmParaSet_X63", "X63", "txtLabelMaxLength", "600", "500"},
        {"T_frmParaSet_TVK9", "TVK9", "txtMarkMaxLength", "501", "500"},
        {"T_frmParaSet_B5", "B5", "txtStopPrint", "256", "255"},
        {"T_frmParaSet_503", "CWE503B", "txtLabelMaxLength", "999", "500"},
        {"T_frmParaSet_503_RQN88K", "RQN88K", "txtStopPrint", "", "0"},
        {"T_frmParaSet_TMR", "TMR", "txtLabelMinLength", "10", "38"},
        {"T_frmParaSet_TMR", "TMR", "txtValleyThresholdRate", "101", "100"},
    };
    for (const auto& c : cases) {
        Open(c.className, c.type, PatternBlock());
        QLineEdit* edit = Find<QLineEdit>(c.edit);
        // setText is not held back by a validator, so values a user might be unable to type still
        // reach the correction.
        edit->setText(QString::fromLatin1(c.typed));
        Leave(edit);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.corrected)) << c.className << " " << c.edit;
    }
}

// Follows the correction through to the stored bytes: the same text, 20, ends as 38 in the edit
// with a lower limit and stays 20 in the other.
TEST_F(PrintRules, Tmr226StoresTheCorrectedLengths)
{
    Open("T_frmParaSet_TMR226", "TMR226", PatternBlock());
    QLineEdit* largest = Find<QLineEdit>("txtLabelMaxLength");
    QLineEdit* smallest = Find<QLineEdit>("txtLabelMinLength");
    largest->setText("20");
    Leave(largest);
    smallest->setText("20");
    Leave(smallest);
    dialog->btnSet->click();
    const Bytes block = PrinterBlock();
    // Eight dots make a millimetre and the low byte comes first: 304 is 0x0130, so 0x30 lands in
    // byte 70 and 0x01 in byte 71.
    EXPECT_EQ(block[70], 0x30);  // 38 mm = 304 dots
    EXPECT_EQ(block[71], 0x01);
    EXPECT_EQ(block[134], 0xA0);  // 20 mm = 160 dots
    EXPECT_EQ(block[135], 0x00);
}

// The same dialog class is opened for two types, so the difference can come only from the type
// passed to Open.
TEST_F(PrintRules, J17SLanguageGroupIsDisabledOnlyForTheFixedLanguageType)
{
    const struct {
        const char* type;
        bool enabled;
    } cases[] = {{"J17S", true}, {"MGV-604", false}};
    for (const auto& c : cases) {
        Open("T_frmParaSet_J17S", c.type, PatternBlock());
        for (const char* name : {"gpbLanguage", "cmbCodepage", "cmbInternationalCharacter"})
            EXPECT_EQ(dialog->Control(QString::fromLatin1(name))->isEnabled(), c.enabled) << c.type << " " << name;
        // A disabled group stays on screen; hiding it is the separate "OnlyChinese" rule.
        EXPECT_TRUE(dialog->Control(QStringLiteral("gpbLanguage"))->isVisible()) << c.type;
    }
}

// "OnlyChinese" hides the language group; what stood below it moves up and the dialog gets
// shorter. The J17S rule does not bring a hidden group back.
TEST_F(PrintRules, OnlyChineseTypesLoseTheLanguageGroupAndTheDialogShrinks)
{
    // MGV-604 is the type whose language group is disabled anyway, so the first row meets both
    // rules at once.
    const struct {
        const char* className;
        const char* type;
    } cases[] = {
        {"T_frmParaSet_J17S", "MGV-604"},
        {"T_frmParaSet_X63", "X63"},
        {"T_frmParaSet_TMR226", "TMR226"},
        {"T_frmParaSet_TVK9", "TVK9"},
        {"T_frmParaSet_TVK9_Seagull", "TVK9"},
        {"T_frmParaSet_503", "CWE503B"},
        {"T_frmParaSet_503_Seagull", "CWE503B"},
        {"T_frmParaSet_503_RQN88K", "RQN88K"},
        {"T_frmParaSet_TMR", "TMR"},
    };
    for (const auto& c : cases) {
        // Empties the table so that the full size is measured with the group shown. TVK9 and
        // CWE503B occur in two rows each; without this the second would still find its type listed
        // from the one before.
        WriteTypeTable({});
        Open(c.className, c.type, PatternBlock());
        const int fullHeight = dialog->height();
        // Button positions are mapped into the dialog, since a child's own y counts from its
        // direct parent, which may itself move.
        const int setTop = dialog->btnSet->mapTo(dialog.get(), QPoint(0, 0)).y();
        ASSERT_TRUE(dialog->Control(QStringLiteral("gpbLanguage"))->isVisible()) << c.className;

        // The type is the second name in the comma-enclosed list, so the lookup must find it
        // behind another one.
        WriteTypeTable({{"OnlyChinese", QStringLiteral(",K31C,%1,").arg(c.type)}});
        Open(c.className, c.type, PatternBlock());
        // Lets posted layout and resize events run before the geometry is read.
        QApplication::processEvents();
        EXPECT_FALSE(dialog->Control(QStringLiteral("gpbLanguage"))->isVisible()) << c.className;
        EXPECT_LT(dialog->height(), fullHeight) << c.className;
        EXPECT_LT(dialog->btnSet->mapTo(dialog.get(), QPoint(0, 0)).y(), setTop) << c.className;
        // Both buttons must move up together and stay on one line.
        EXPECT_EQ(dialog->btnClose->mapTo(dialog.get(), QPoint(0, 0)).y(),
                  dialog->btnSet->mapTo(dialog.get(), QPoint(0, 0)).y())
            << c.className;
    }
}

TEST_F(PrintRules, EveryCaptionKeyIsInBothShippedLanguages)
{
    for (const QString& className : OurDialogs) {
        std::unique_ptr<QDialog> created(DialogFactory::Instance().Create(className, nullptr));
        auto* frame = qobject_cast<T_frmParaSet_Frame*>(created.get());
        ASSERT_TRUE(frame) << className.toStdString();
        const QStringList keys = frame->LanguageKeys();
        // A short or empty key list would let the loop below pass without checking much.
        EXPECT_GT(keys.size(), 10) << className.toStdString();
        for (const QString& key : keys) {
            for (const char* section : {"1033", "2052"}) {
                EXPECT_FALSE(ReadIniValue(LanguageFileName, QString::fromLatin1(section), key).isEmpty())
                    << className.toStdString() << ": " << key.toStdString() << " missing in " << section;
            }
        }
        // Every captioned control of the table is one the dialog has.
        for (const CaptionKeyRow& caption : frame->CaptionKeys())
            EXPECT_TRUE(frame->Control(QString::fromLatin1(caption.control))) << caption.control;
    }
}

}  // namespace
}  // namespace blockdialogs
