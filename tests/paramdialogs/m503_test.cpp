// The three 503 dialogs: layout tables against the virtual printer, and the paper type kept
// twice (byte 59 the list position plus 1, byte 58 the derived code).
#include "print_fixture.h"

namespace blockdialogs {
namespace {

// Stored, then typed anew; 300 or 256 are corrected to 255, never kept as their low 8 bits.
std::vector<FieldCase> Addresses()
{
    // The twelve values fill bytes 88 to 99 in the order IP, subnet, gateway. Only the last typed
    // value is too large: 256 must arrive in byte 99 as 255, where keeping the low 8 bits would
    // give 0.
    return AddressCases({{172, 16, 0, 9, 255, 255, 0, 0, 172, 16, 0, 1}}, {{192, 168, 10, 20, 255, 255, 255, 0, 192, 168, 10, 256}});
}

// Each layout test passes its rows to RunLayout, which compares the whole block afterwards.
// Leaving a byte out of the rows is therefore a check in itself: it must come back with its
// pattern value.
class Layout503 : public BlockDialogTest {};

// Byte 58 has a row without a control because it is derived from the paper type. It starts as
// 0x77, which is none of the codes 0, 1 and 2, so a dialog that forgot to write it would fail. The
// label length is stored as eight times the number shown, low byte first: 20 03 is 800 and shows
// "100", and "250" is written as 2000, D0 07.
TEST_F(Layout503, CWE503BLeavesSpeedAndHeatAlone)
{
    // Bytes 126 to 129 carry the pattern and must come back with it.
    RunLayout("T_frmParaSet_503", "CWE503B",
              std::vector<FieldCase>{
                  {"cmbDensity", 34, {5}, "0", "4", {4}},  // five entries: 5 is past them
                  {"cmbCodepage", 55, {2}, "PC850(Multilingual)", "WPC1252", {16}},
                  {"cmbJudgePaperMode", 59, {2}, Lang("_PaperType_Receipt"), Lang("_PaperType_BlackMark"), {3}},
                  {nullptr, 58, {0x77}, "", "", {2}},
                  {"txtLabelMaxLength", 70, {0x20, 0x03}, "100", "250", {0xD0, 0x07}},
                  {"gpbPrintType", 76, {1}, "1", "0", {0}},
                  {"gpbAutoPosition", 83, {0}, "0", "1", {1}},
                  {"cmbDHCP", 84, {1}, Lang("FormParaSet_503_cmbDHCP_Item2"), Lang("FormParaSet_503_cmbDHCP_Item1"), {0}},
                  {"gpbReprintWhenError", 100, {1}, "1", "0", {0}},
                  {"gpbSmallLabel", 101, {0}, "0", "1", {1}},
                  {"txtStopPrint", 104, {45}, "45", "46", {46}},
              } + Addresses());
    EXPECT_EQ(dialog->Control(QStringLiteral("cmbPrintSpeed")), nullptr);
}

// Density covers a larger range here, and its byte equals the number shown. A stored speed of 1
// has to show as "2", while choosing "3" writes 3. The heat adjustment is signed with the low byte
// first, so F6 FF reads as -10.
TEST_F(Layout503, Seagull)
{
    RunLayout("T_frmParaSet_503_Seagull", "CWE503B",
              std::vector<FieldCase>{
                  {"cmbDensity", 34, {12}, "12", "11", {11}},
                  {"cmbCodepage", 55, {19}, "PC858(Euro)", "Default", {0}},
                  {"cmbJudgePaperMode", 59, {1}, Lang("_PaperType_Label"), Lang("_PaperType_Receipt"), {2}},
                  {nullptr, 58, {0x77}, "", "", {0}},
                  {"gpbPrintType", 76, {0}, "0", "1", {1}},
                  {"gpbAutoPosition", 83, {1}, "1", "0", {0}},
                  {"cmbDHCP", 84, {0}, Lang("FormParaSet_503_cmbDHCP_Item1"), Lang("FormParaSet_503_cmbDHCP_Item2"), {1}},
                  {"gpbReprintWhenError", 100, {0}, "0", "1", {1}},
                  {"gpbSmallLabel", 101, {1}, "1", "0", {0}},
                  {"txtStopPrint", 104, {0}, "0", "7", {7}},
                  {"cmbPrintSpeed", 126, {1}, "2", "3", {3}},
                  {"cmbHeatAdj", 128, {0xF6, 0xFF}, "-10", "10", {0x0A, 0x00}},
              } + Addresses());
    // The largest label length is not this dialog's: 70 and 71 keep the pattern.
    EXPECT_EQ(dialog->Control(QStringLiteral("txtLabelMaxLength")), nullptr);
}

// No row covers byte 84 or bytes 88 to 99, so the DHCP choice and all twelve address bytes must
// return with their pattern. The label length is tried at zero as well, which is written as two
// zero bytes.
TEST_F(Layout503, RQN88KLeavesTheEthernetBytesAlone)
{
    RunLayout("T_frmParaSet_503_RQN88K", "RQN88K",
              {
                  {"cmbDensity", 34, {15}, "15", "1", {1}},
                  {"cmbCodepage", 55, {36}, "PC862(Hebrew)", "PC864(Arabic)", {37}},
                  {"cmbJudgePaperMode", 59, {3}, Lang("_PaperType_BlackMark"), Lang("_PaperType_Label"), {1}},
                  {nullptr, 58, {0x77}, "", "", {1}},
                  {"txtLabelMaxLength", 70, {0xA0, 0x0F}, "500", "0", {0x00, 0x00}},
                  {"gpbPrintType", 76, {1}, "1", "0", {0}},
                  {"gpbAutoPosition", 83, {1}, "1", "0", {0}},
                  {"gpbReprintWhenError", 100, {0}, "0", "1", {1}},
                  {"gpbSmallLabel", 101, {0}, "0", "1", {1}},
                  {"txtStopPrint", 104, {255}, "255", "128", {128}},
                  {"cmbPrintSpeed", 126, {3}, "3", "2", {2}},
                  {"cmbHeatAdj", 128, {0x00, 0x00}, "0", "-50", {0xCE, 0xFF}},
              });
    EXPECT_EQ(dialog->Control(QStringLiteral("cmbDHCP")), nullptr);
}

// Clicks Set with no edit for each stored paper type and checks the pair of bytes. Positions 0, 1
// and 2 give the codes 1, 0 and 2 in byte 58, so the code cannot be computed from the position by
// a plain offset. Anything past the third entry is normalised to the first: a stored 4 comes back
// as 1 with code 1.
TEST_F(Layout503, PaperTypeCodeFollowsTheStoredChoiceAndZeroLeavesItAlone)
{
    const struct {
        uint8_t stored;
        int shownPosition;
        uint8_t written59;
        int written58;  // -1: as read
    } cases[] = {
        {0, -1, 0, -1},  // nothing selected, the code stays
        {1, 0, 1, 1},
        {2, 1, 2, 0},
        {3, 2, 3, 2},
        {4, 0, 1, 1},  // past the list: the first entry
        {200, 0, 1, 1},
    };
    for (const char* className : {"T_frmParaSet_503", "T_frmParaSet_503_RQN88K"}) {
        for (const auto& c : cases) {
            // A fresh block for each row, and Open restarts the printer and builds a new dialog,
            // so no row sees what an earlier one wrote.
            virtualprinter::Block block = PatternBlock();
            block[59] = c.stored;
            Open(className, "CWE503B", block);
            EXPECT_EQ(Find<QComboBox>("cmbJudgePaperMode")->currentIndex(), c.shownPosition)
                << className << " byte 59 = " << int(c.stored);
            dialog->btnSet->click();
            const Bytes written = PrinterBlock();
            EXPECT_EQ(written[59], c.written59) << className << " byte 59 = " << int(c.stored);
            // A negative expectation means the byte must equal the one laid in before. The pattern
            // gives 153 there (58 * 7 + 3, modulo 256), which no derived code could match by
            // chance.
            EXPECT_EQ(int(written[58]), c.written58 < 0 ? int(block[58]) : c.written58)
                << className << " byte 59 = " << int(c.stored);
        }
    }
}

}  // namespace
}  // namespace blockdialogs
