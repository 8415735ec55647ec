// The Bluetooth dialogs V58, V24 and X26 against the virtual printer: layouts, the hidden and
// disabled Bluetooth fields, the X26 name and PIN overlap, the PIN length refusal and the reset
// request that follows a successful write.
#include <algorithm>

#include "frame_support.h"
#include "IniTexts.h"

namespace paramdialogs {
namespace {

// Gives a field exactly width bytes, padding short text with zeros: "VP58" at width 16 becomes
// four characters and twelve zeros. Text that fills the width, such as a PIN at width 4, gets no
// terminating zero.
std::vector<uint8_t> Text(const char* text, size_t width)
{
    std::vector<uint8_t> bytes(width, 0);
    for (size_t i = 0; text[i] && i < width; ++i) bytes[i] = static_cast<uint8_t>(text[i]);
    return bytes;
}

// Each test sets CurPrinterType before it calls Show, because the dialogs hide, enable and check
// their Bluetooth fields by that type.
class BluetoothDialogs : public DialogTest {
protected:
    // Merges the stored bytes of all cases into one pattern block before the printer starts, so
    // every row of a table is read from the same block. The two callbacks let the shared runner
    // open the dialog and fetch the printer's current block whenever it needs them.
    void Run(const char* className, const std::vector<FieldCase>& cases)
    {
        virtualprinter::Block start = PatternBlock();
        for (const FieldCase& c : cases) Lay(start, c.stored);
        StartPrinter(start);
        RunLayoutCases(
            *this, [&] { return Show(QString::fromLatin1(className)); }, [&] { return printer->parameterBlock(); },
            cases, start);
    }
    // Index of the first transcript entry of that kind in a list of kinds; -1 when absent.
    static int IndexOf(const std::vector<std::string>& kinds, const std::string& kind)
    {
        const auto found = std::find(kinds.begin(), kinds.end(), kind);
        // The -1 keeps a missing entry apart from one at index 0, which callers rely on when they
        // compare positions.
        return found == kinds.end() ? -1 : static_cast<int>(found - kinds.begin());
    }
};

TEST_F(BluetoothDialogs, V58LayoutReadChangedAndWritten)
{
    CurPrinterType = BluetoothType;
    // A row gives the control, the stored bytes by offset, the text shown for them, the text
    // entered and the bytes expected afterwards. The name fills bytes 9 to 24, so the PIN follows
    // directly at 25. Simple pairing is stored here as 1 for on and 2 for off. Heat adjustment is
    // a signed 16-bit value, low byte first: -5 is 0xFFFB, laid out as FB FF.
    Run("T_frmParaSet_V58",
        {
            {"txtBTName", {{9, Text("VP58", 16)}}, "VP58", "Shop1", {{9, Text("Shop1", 16)}}},
            {"txtBTPWD", {{25, Text("0000", 4)}}, "0000", "4321", {{25, Text("4321", 4)}}},
            {"chkSimplePairing", {{31, {2}}}, "0", "1", {{31, {1}}}},
            {"cmbDensity", {{34, {15}}}, "15", "8", {{34, {8}}}},
            {"cmbCodepage", {{55, {2}}}, "PC850(Multilingual)", "ABICOMP", {{55, {67}}}},
            {"cmbJudgePaperMode", {{58, {2}}}, "#2", "#0", {{58, {0}}}},
            {"gpbAutoPosition", {{83, {1}}}, "1", "0", {{83, {0}}}},
            {"gpbReprintWhenError", {{100, {0}}}, "0", "1", {{100, {1}}}},
            {"gpbPrintReprint", {{113, {1}}}, "1", "0", {{113, {0}}}},
            {"txtStopPrint", {{114, {0}}}, "0", "30", {{114, {30}}}},
            {"cmbHeatAdj", {{130, {0xFB, 0xFF}}}, "-5", "-10", {{130, {0xF6, 0xFF}}}},
            {"cmbPrintSpeed", {{132, {2}}}, "2", "3", {{132, {3}}}},
        });
    EXPECT_EQ(Count("do"), 0);  // only V24 and X26 restart the printer
}

TEST_F(BluetoothDialogs, V24LayoutReadChangedAndWritten)
{
    CurPrinterType = BluetoothType;
    // The same settings sit partly elsewhere than in V58: the PIN at 20, the name at 199 and
    // simple pairing at 162, where off is 0 instead of 2. The value 255 for txtStopPrint is the
    // largest that its single byte can hold.
    Run("T_frmParaSet_V24",
        {
            {"txtBTPWD", {{20, Text("9876", 4)}}, "9876", "1357", {{20, Text("1357", 4)}}},
            {"cmbDensity", {{34, {0}}}, "0", "15", {{34, {15}}}},
            {"cmbCodepage", {{55, {59}}}, "ISO-8859-1(West Europe)", "Default", {{55, {0}}}},
            {"cmbInternationalCharacter", {{56, {15}}}, "China", "Denmark II", {{56, {10}}}},
            {"cmbJudgePaperMode", {{58, {1}}}, "#1", "#0", {{58, {0}}}},
            {"gpbAutoPosition", {{83, {0}}}, "0", "1", {{83, {1}}}},
            {"gpbReprintWhenError", {{100, {1}}}, "1", "0", {{100, {0}}}},
            {"gpbPrintReprint", {{113, {0}}}, "0", "1", {{113, {1}}}},
            {"txtStopPrint", {{114, {255}}}, "255", "0", {{114, {0}}}},
            {"cmbHeatAdj", {{130, {50, 0}}}, "50", "0", {{130, {0, 0}}}},
            {"cmbPrintSpeed", {{132, {4}}}, "4", "2", {{132, {2}}}},
            {"chkSimplePairing", {{162, {1}}}, "1", "0", {{162, {0}}}},
            {"txtBTName", {{199, Text("V24", 16)}}, "V24", "Abc-9", {{199, Text("Abc-9", 16)}}},
        });
}

TEST_F(BluetoothDialogs, X26NameAndPinShareTheNameField)
{
    CurPrinterType = BluetoothType;
    // The 16-byte field starts at block byte 10, and the PIN lies inside it at index 10, which is
    // block bytes 20 to 23. Nine characters is the longest name that still leaves a zero at byte
    // 19 in front of the PIN.
    std::vector<uint8_t> stored = Text("NINECHARS", 16);
    std::copy_n("2468", 4, stored.begin() + 10);
    std::vector<uint8_t> expected = Text("ABCDEFGHI", 16);
    std::copy_n("1234", 4, expected.begin() + 10);
    // The PIN row has no bytes of its own because the name row already carries them, both stored
    // and expected. The expected name bytes therefore include the newly entered PIN as well.
    Run("T_frmParaSet_X26",
        {
            {"txtBTName", {{10, stored}}, "NINECHARS", "ABCDEFGHI", {{10, expected}}},
            {"txtBTPWD", {}, "2468", "1234", {}},
            {"cmbDensity", {{34, {5}}}, "5", "6", {{34, {6}}}},
            {"cmbCodepage", {{55, {17}}}, "PC866(Cyrillic #2)", "WPC1252", {{55, {16}}}},
            {"cmbInternationalCharacter", {{56, {3}}}, "U.K.", "China", {{56, {15}}}},
            {"cmbJudgePaperMode", {{58, {2}}}, "#2", "#1", {{58, {1}}}},
            {"cmbProtocolType", {{61, {1}}}, "TSC Protocol", "ESC Protocol", {{61, {0}}}},
            {"ComboBox1", {{67, {0}}}, "#0", "#1", {{67, {1}}}},
            {"gpbAutoPosition", {{82, {1}}}, "1", "0", {{82, {0}}}},
            {"cmbHeatAdj", {{90, {10, 0}}}, "10", "-10", {{90, {0xF6, 0xFF}}}},
            {"cmbPrintSpeed", {{92, {3}}}, "3", "4", {{92, {4}}}},
        });
    // Byte 19 ends the name, 24 and 25 are cleared.
    const virtualprinter::Block written = printer->parameterBlock();
    EXPECT_EQ(written[19], 0);
    EXPECT_EQ(written[24], 0);
    EXPECT_EQ(written[25], 0);
}

TEST_F(BluetoothDialogs, ASuccessfulWriteIsFollowedByTheResetRequestThenTheMessage)
{
    CurPrinterType = BluetoothType;
    for (const char* className : {"T_frmParaSet_V24", "T_frmParaSet_X26"}) {
        // The recorded messages outlast one pass of the loop, so without clearing them index 0
        // would still be the previous dialog's message.
        ui.messages.clear();
        ui.kindsAtMessage.clear();
        StartPrinter(PatternBlock());
        T_frmParaSet_Frame* frame = Show(className);
        ASSERT_TRUE(frame && frame->ReadSucceeded()) << className;
        // Four characters pass the PIN length check, which would otherwise stop the write.
        frame->findChild<QLineEdit*>("txtBTPWD")->setText("1234");
        frame->btnSet->click();
        ASSERT_EQ(ui.messages.size(), 1u) << className;
        EXPECT_EQ(ui.messages[0].text, LangText("_ParaSet_VerifiedRestart")) << className;
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Information) << className;
        // These are the transcript kinds as they stood when the first message appeared, so
        // whatever is found here happened before it.
        const auto& before = ui.kindsAtMessage[0];
        const int write = IndexOf(before, "block-write");
        const int reset = IndexOf(before, "do");
        // Needed before the comparison below: with no write at all, write would be -1 and a reset
        // at index 0 would still count as later.
        ASSERT_GE(write, 0) << className;
        EXPECT_GT(reset, write) << className << ": the reset request follows the write, before the message";
        // The block is read back while the printer still answers, before the restart.
        EXPECT_EQ(before, (std::vector<std::string>{"block-read", "block-write", "block-read", "do"})) << className;
        bool resetKey = false;
        for (const auto& entry : printer->transcript()) {
            // Built from the byte range rather than as a C string, so a zero byte in the request
            // cannot cut the search short.
            const std::string bytes(entry.bytes.begin(), entry.bytes.end());
            resetKey |= entry.kind == "do" && bytes.find("reset_printer") != std::string::npos;
        }
        EXPECT_TRUE(resetKey) << className;
        EXPECT_FALSE(frame->isVisible()) << className;
    }
}

TEST_F(BluetoothDialogs, APinOfOtherThanFourCharactersIsRefusedWithBluetooth)
{
    CurPrinterType = BluetoothType;
    for (const char* className : {"T_frmParaSet_V24", "T_frmParaSet_X26"}) {
        // The middle PIN is four characters long only with its blanks, so its refusal shows that a
        // plain length count is not enough.
        for (const char* pin : {"123", " 12 ", ""}) {
            ui.messages.clear();
            StartPrinter(PatternBlock());
            T_frmParaSet_Frame* frame = Show(className);
            ASSERT_TRUE(frame && frame->ReadSucceeded());
            frame->findChild<QLineEdit*>("txtBTPWD")->setText(pin);
            frame->btnSet->click();
            ASSERT_EQ(ui.messages.size(), 1u) << className << " '" << pin << "'";
            EXPECT_EQ(ui.messages[0].text, LangText("_Err_BTPWD_Len"));
            EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
            EXPECT_TRUE(frame->isVisible()) << className;
            // The refused text stays as typed, blanks included, so the user can correct it.
            EXPECT_EQ(frame->findChild<QLineEdit*>("txtBTPWD")->text(), QString::fromLatin1(pin));
            EXPECT_EQ(Count("block-write"), 0) << className;
            EXPECT_EQ(Count("do"), 0) << className;
        }
    }
}

TEST_F(BluetoothDialogs, WithoutBluetoothThePinIsNotCheckedAndItsBytesStay)
{
    CurPrinterType = PlainType;
    // The ranges include both ends. V24 covers just the PIN, X26 the whole shared name and PIN
    // field, and V58 everything from the name through simple pairing at byte 31.
    const struct {
        const char* className;
        int from;
        int to;
    } cases[] = {{"T_frmParaSet_V24", 20, 23}, {"T_frmParaSet_X26", 10, 25}, {"T_frmParaSet_V58", 9, 31}};
    for (const auto& c : cases) {
        // A new printer for each dialog lets the count of one write below hold on every pass.
        StartPrinter(PatternBlock());
        const virtualprinter::Block read = printer->parameterBlock();
        T_frmParaSet_Frame* frame = Show(c.className);
        ASSERT_TRUE(frame && frame->ReadSucceeded());
        EXPECT_FALSE(frame->BluetoothEnabled());
        // An empty PIN is refused with Bluetooth, so the single write below shows that the check
        // was skipped.
        frame->findChild<QLineEdit*>("txtBTPWD")->setText("");
        frame->btnSet->click();
        EXPECT_EQ(Count("block-write"), 1) << c.className;
        const virtualprinter::Block written = printer->parameterBlock();
        for (int i = c.from; i <= c.to; ++i) EXPECT_EQ(written[i], read[i]) << c.className << " byte " << i;
    }
}

TEST_F(BluetoothDialogs, HiddenGroupsShortenTheDialog)
{
    StartPrinter(PatternBlock());
    const struct {
        const char* className;
        const char* group;
        QString hiddenFor;
        QString shownFor;
    } cases[] = {
        {"T_frmParaSet_V58", "gpbBT", PlainType, BluetoothType},
        {"T_frmParaSet_V24", "gpbLanguage", ChineseType, PlainType},
    };
    for (const auto& c : cases) {
        CurPrinterType = c.shownFor;
        T_frmParaSet_Frame* frame = Show(c.className);
        ASSERT_NE(frame, nullptr);
        // Lets pending show and layout events run, so that the visibility and geometry read next
        // are settled.
        QApplication::processEvents();
        EXPECT_TRUE(frame->Control(c.group)->isVisible()) << c.className;
        // The measurements are kept as plain numbers because frame is pointed at the second dialog
        // below.
        const int fullHeight = frame->height();
        const int buttonsTop = frame->btnSet->y();
        const int groupHeight = frame->Control(c.group)->height();

        CurPrinterType = c.hiddenFor;
        frame = Show(c.className);
        QApplication::processEvents();
        EXPECT_FALSE(frame->Control(c.group)->isVisible()) << c.className;
        // An upper bound rather than an exact height, since spacing around the group may vanish
        // too: a dialog of 600 with a group of 100 may be at most 500 high.
        EXPECT_LE(frame->height(), fullHeight - groupHeight) << c.className;
        EXPECT_LE(frame->btnSet->y(), buttonsTop - groupHeight) << c.className;
    }
}

TEST_F(BluetoothDialogs, X26ProtocolListOnlyForListedTypes)
{
    StartPrinter(PatternBlock());
    for (const QString& type : {PlainType, BluetoothType}) {
        CurPrinterType = type;
        T_frmParaSet_Frame* frame = Show("T_frmParaSet_X26");
        ASSERT_NE(frame, nullptr);
        // Comparing with the condition checks both directions: enabled for the Bluetooth type and
        // disabled for the plain one.
        EXPECT_EQ(frame->Control("cmbProtocolType")->isEnabled(), type == BluetoothType);
        EXPECT_EQ(frame->Control("txtBTName")->isEnabled(), type == BluetoothType);
        EXPECT_EQ(frame->Control("txtBTPWD")->isEnabled(), type == BluetoothType);
    }
}

}  // namespace
}  // namespace paramdialogs
