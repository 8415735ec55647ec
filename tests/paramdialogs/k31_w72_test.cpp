// The K31, K31_Seagull and W72 dialogs against the virtual printer: every control of the layout
// read, changed and written back, bytes the dialog does not own untouched.
#include "frame_support.h"
#include "IniTexts.h"

namespace paramdialogs {
namespace {

// Returns exactly 16 bytes. Shorter text is padded with zeros, and text of 16 characters or more
// is cut without a terminator. "ABC" gives 0x41, 0x42, 0x43 and thirteen zeros, so a row that
// expects it as the written value also checks the padding.
std::vector<uint8_t> Text16(const char* text)
{
    std::vector<uint8_t> bytes(16, 0);
    for (size_t i = 0; text[i] && i < 16; ++i) bytes[i] = static_cast<uint8_t>(text[i]);
    return bytes;
}

// Each row holds the control, the stored bytes under their offset, the text shown, the change and
// the bytes expected afterwards. Density is left out because the two K31 layouts read byte 57
// differently. Byte 76 is stored as 7 and must show as position 1, so a value other than 0 and 1
// is covered too.
std::vector<FieldCase> K31CommonCases()
{
    return {
        {"txtPrintToStop", {{8, {12}}}, "12", "89", {{8, {89}}}},
        {"txtHOrigin", {{12, {34}}}, "34", "0", {{12, {0}}}},
        {"txtVOrigin", {{14, {56}}}, "56", "7", {{14, {7}}}},
        {"cmbBaudRate", {{52, {2}}}, "38400", "115200", {{52, {4}}}},
        {"cmbCodepage", {{58, {16}}}, "WPC1252", "PC866(Cyrillic #2)", {{58, {17}}}},
        {"cmbBuzzerSound", {{68, {1}}}, "1", "3", {{68, {3}}}},
        {"cmbBackLight", {{69, {2}}}, "2", "0", {{69, {0}}}},
        {"gpbReprintWhenError", {{76, {7}}}, "1", "0", {{76, {0}}}},
        {"cmbSenserLoaction", {{79, {1}}}, "#1", "#0", {{79, {0}}}},
        {"gpbPrintReprint", {{80, {0}}}, "0", "1", {{80, {1}}}},
        {"txtStopPrint", {{82, {200}}}, "200", "255", {{82, {255}}}},
    };
}

class K31AndW72 : public DialogTest {
protected:
    // Builds the start block from the pattern plus the stored bytes of every case, so rows of one
    // table must not overlap: a later row would overwrite an earlier one.
    void Run(const char* className, const std::vector<FieldCase>& cases)
    {
        virtualprinter::Block start = PatternBlock();
        for (const FieldCase& c : cases) Lay(start, c.stored);
        StartPrinter(start);
        // Both lambdas run only when the helper calls them, so the dialog opens on the printer
        // started above and the block is fetched fresh at each call.
        RunLayoutCases(
            *this, [&] { return Show(QString::fromLatin1(className)); }, [&] { return printer->parameterBlock(); },
            cases, start);
        // A count other than one does not end the test here, so the index below needs its own
        // check for an empty list.
        EXPECT_EQ(ui.messages.size(), 1u);
        if (!ui.messages.empty()) {
            EXPECT_EQ(ui.messages[0].text, LangText("_ParaSet_Verified"));
        }
    }
};

TEST_F(K31AndW72, K31LayoutReadChangedAndWritten)
{
    auto cases = K31CommonCases();
    // This layout stores density one below the text shown: 3 reads as "4", and choosing "1" writes
    // 0.
    cases.push_back({"cmbDensity", {{57, {3}}}, "4", "1", {{57, {0}}}});
    Run("T_frmParaSet_K31", cases);
    EXPECT_EQ(dialog->windowTitle(), LangText("ZEMO_ParaSet"));
}

TEST_F(K31AndW72, K31SeagullLayoutReadChangedAndWritten)
{
    CurPrinterType = PlainType;  // speeds "2" and "3"
    auto cases = K31CommonCases();
    // Here the density byte equals the text, 15 for "15", unlike the plain K31 layout.
    cases.push_back({"cmbDensity", {{57, {15}}}, "15", "0", {{57, {0}}}});
    cases.push_back({"cmbPrintSpeed", {{78, {3}}}, "3", "2", {{78, {2}}}});
    cases.push_back({"RadioGroup1", {{81, {0}}}, "0", "1", {{81, {1}}}});
    // A signed 16-bit value, low byte first: -50 is 0xFFCE, stored as CE FF, and 25 is 0x0019,
    // stored as 19 00.
    cases.push_back({"cmbHeatAdj", {{84, {0xCE, 0xFF}}}, "-50", "25", {{84, {0x19, 0x00}}}});
    Run("T_frmParaSet_K31_Seagull", cases);
    EXPECT_EQ(dialog->windowTitle(), LangText("_ParaSet"));
}

TEST_F(K31AndW72, W72LayoutWithBluetoothReadChangedAndWritten)
{
    // Run opens the dialog, so the type has to be in place before it.
    CurPrinterType = BluetoothType;
    // The Bluetooth texts do not round-trip literally. A stored "My Printer" shows only up to the
    // blank, "  ABC  " is written without its outer blanks, and the shorter PIN "56" is filled up
    // with two zero bytes.
    const std::vector<FieldCase> cases = {
        {"txtPrintToStop", {{8, {0}}}, "0", "45", {{8, {45}}}},
        {"txtHOrigin", {{12, {89}}}, "89", "1", {{12, {1}}}},
        {"txtVOrigin", {{14, {3}}}, "3", "30", {{14, {30}}}},
        {"cmbDensity", {{57, {9}}}, "9", "15", {{57, {15}}}},
        {"cmbCodepage", {{58, {0}}}, "Default", "ABICOMP", {{58, {67}}}},
        {"cmbDetectMode", {{60, {2}}}, "#2", "#1", {{60, {1}}}},
        {"gpbReprintWhenError", {{76, {0}}}, "0", "1", {{76, {1}}}},
        {"cmbPrintSpeed", {{78, {2}}}, "2", "3", {{78, {3}}}},
        {"gpbPrintReprint", {{80, {1}}}, "1", "0", {{80, {0}}}},
        {"txtStopPrint", {{82, {5}}}, "5", "60", {{82, {60}}}},
        {"cmbHeatAdj", {{84, {0xFB, 0xFF}}}, "-5", "50", {{84, {0x32, 0x00}}}},
        {"txtBTName", {{215, Text16("My Printer")}}, "My", "  ABC  ", {{215, Text16("ABC")}}},
        {"txtBTPWD", {{231, {'1', '2', '3', '4'}}}, "1234", "56", {{231, {'5', '6', 0, 0}}}},
        {"chkSimplePairing", {{236, {1}}}, "1", "0", {{236, {0}}}},
    };
    Run("T_frmParaSet_W72", cases);
}

// Stored 5 selects the empty entry and is written back as 5. The larger values 6 and 200 fall back
// to "1", which is written as 0.
TEST_F(K31AndW72, K31DensityFiveIsTheEmptyEntryAndStaysFive)
{
    for (const auto& [stored, shown, written] : std::vector<std::tuple<uint8_t, QString, uint8_t>>{
             {5, "", 5}, {6, "1", 0}, {200, "1", 0}}) {
        virtualprinter::Block block = PatternBlock();
        block[57] = stored;
        StartPrinter(block);
        T_frmParaSet_Frame* frame = Show("T_frmParaSet_K31");
        ASSERT_TRUE(frame && frame->ReadSucceeded());
        auto* density = frame->findChild<QComboBox*>("cmbDensity");
        EXPECT_EQ(density->currentText(), shown) << int(stored);
        // Nothing was changed in the dialog, so the byte written depends only on how the stored
        // value was read.
        frame->btnSet->click();
        EXPECT_EQ(printer->parameterBlock()[57], written) << int(stored);
    }
}

// PlainType is the counter-check: the same two dialogs must leave the combo and its label enabled
// there. For ChineseType both are disabled, yet the combo stays visible.
TEST_F(K31AndW72, ChineseOnlyTypesCannotChangeTheCodePage)
{
    for (const QString& type : {PlainType, ChineseType}) {
        CurPrinterType = type;
        StartPrinter(PatternBlock());
        for (const char* className : {"T_frmParaSet_K31", "T_frmParaSet_K31_Seagull"}) {
            T_frmParaSet_Frame* frame = Show(className);
            ASSERT_NE(frame, nullptr);
            const bool expected = type != ChineseType;
            EXPECT_EQ(frame->Control("cmbCodepage")->isEnabled(), expected) << className;
            EXPECT_EQ(frame->Control("lblCodepage")->isEnabled(), expected) << className;
            EXPECT_TRUE(frame->Control("cmbCodepage")->isVisible()) << className;
        }
    }
}

// The groups must follow the detect mode both when the block is read and on each later selection,
// so the test goes from index 0 to 2 and back without pressing Set.
TEST_F(K31AndW72, W72PaperTypeZeroDisablesBothReprintGroups)
{
    virtualprinter::Block block = PatternBlock();
    block[60] = 0;
    StartPrinter(block);
    T_frmParaSet_Frame* frame = Show("T_frmParaSet_W72");
    ASSERT_TRUE(frame && frame->ReadSucceeded());
    auto* detectMode = frame->findChild<QComboBox*>("cmbDetectMode");
    EXPECT_EQ(detectMode->currentIndex(), 0);
    EXPECT_FALSE(frame->Control("gpbReprintWhenError")->isEnabled());
    EXPECT_FALSE(frame->Control("gpbPrintReprint")->isEnabled());
    detectMode->setCurrentIndex(2);
    EXPECT_TRUE(frame->Control("gpbReprintWhenError")->isEnabled());
    EXPECT_TRUE(frame->Control("gpbPrintReprint")->isEnabled());
    detectMode->setCurrentIndex(0);
    EXPECT_FALSE(frame->Control("gpbPrintReprint")->isEnabled());
}

TEST_F(K31AndW72, W72WithoutBluetoothKeepsTheBluetoothBytes)
{
    CurPrinterType = PlainType;
    virtualprinter::Block block = PatternBlock();
    // The stored name contains a blank, which the edit would cut off, so writing the field back
    // from the controls would alter these bytes.
    Lay(block, {{215, Text16("Shop Printer")}, {231, {'9', '9', '9', '9'}}, {236, {1}}});
    StartPrinter(block);
    const virtualprinter::Block read = printer->parameterBlock();
    T_frmParaSet_Frame* frame = Show("T_frmParaSet_W72");
    ASSERT_TRUE(frame && frame->ReadSucceeded());
    EXPECT_FALSE(frame->BluetoothEnabled());
    for (const char* name : {"gpbBT", "txtBTName", "lblBTName", "lblBTNameLen", "txtBTPWD", "lblBTPWD", "lblBTPWDLen",
                             "chkSimplePairing"})
        EXPECT_FALSE(frame->Control(name)->isEnabled()) << name;
    // Even an edit changed behind the disabled group reaches no byte.
    frame->findChild<QLineEdit*>("txtBTName")->setText("Other");
    frame->btnSet->click();
    // Without a write the comparison below would pass trivially.
    ASSERT_EQ(Count("block-write"), 1);
    const virtualprinter::Block written = printer->parameterBlock();
    // The range spans the name (215 to 230), the PIN (231 to 234) and the pairing flag (236),
    // along with byte 235 between them.
    for (int i = 215; i <= 236; ++i) EXPECT_EQ(written[i], read[i]) << "byte " << i;
}

}  // namespace
}  // namespace paramdialogs
