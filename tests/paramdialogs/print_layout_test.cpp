// The eight print-setting dialogs, one layout table each: every owned byte is shown as its
// encoding says, every control changed reaches exactly its bytes, everything else comes back.
#include "print_fixture.h"

namespace blockdialogs {
namespace {

// Stored, then typed anew; 300 or 256 are corrected to 255, never kept as their low 8 bits.
std::vector<FieldCase> Addresses()
{
    // Both lists hold twelve octets, by their values an address, a subnet mask and a gateway of
    // four each. The typed 300 is the last octet of the first four and must be stored as 255; its
    // low 8 bits alone would be 44.
    return AddressCases({{192, 168, 1, 50, 255, 255, 255, 0, 192, 168, 1, 1}}, {{10, 0, 0, 300, 255, 255, 0, 0, 10, 0, 0, 254}});
}

class PrintLayout : public BlockDialogTest {};

// Two stored bytes differ from what the dialog itself would write: 7 in byte 83 shows as "1", so a
// non-zero switch byte counts as on, and 0 in byte 132 matches no listed speed and shows the first
// entry, "2".
TEST_F(PrintLayout, J17D)
{
    // A row reads: control, first byte, stored bytes, text shown for them, text set next, bytes
    // expected after writing. Heat adjustment takes two bytes, low byte first, in two's
    // complement: CE FF is 0xFFCE, which is -50, and -5 becomes 0xFFFB, written FB FF.
    RunLayout("T_frmParaSet_J17D", "J17D",
              {
                  {"cmbDensity", 34, {5}, "5", "12", {12}},
                  {"cmbJudgePaperMode", 58, {2}, Lang("_PaperType_BlackMark"), Lang("_PaperType_Receipt"), {0}},
                  {"gpbAutoPosition", 83, {7}, "1", "0", {0}},
                  {"gpbReprintWhenError", 100, {0}, "0", "1", {1}},
                  {"gpbSmallLabel", 101, {0}, "0", "1", {1}},
                  {"gpbPrintReprint", 113, {1}, "1", "0", {0}},
                  {"txtStopPrint", 114, {200}, "200", "17", {17}},
                  {"cmbHeatAdj", 130, {0xCE, 0xFF}, "-50", "-5", {0xFB, 0xFF}},
                  {"cmbPrintSpeed", 132, {0}, "2", "3", {3}},
              });
}

// Two stored values match no list entry and show the first one: density 16 lies past 15 and shows
// "0", heat adjustment 3 is no step of the list and shows "-50".
TEST_F(PrintLayout, B5LeavesTheSmallLabelByteAlone)
{
    // Byte 101 carries the pattern and must come back with it.
    RunLayout("T_frmParaSet_B5", "B5",
              {
                  {"cmbDensity", 34, {16}, "0", "15", {15}},
                  {"cmbJudgePaperMode", 58, {1}, Lang("_PaperType_Label"), Lang("_PaperType_BlackMark"), {2}},
                  {"gpbAutoPosition", 83, {0}, "0", "1", {1}},
                  {"gpbReprintWhenError", 100, {1}, "1", "0", {0}},
                  {"gpbPrintReprint", 113, {0}, "0", "1", {1}},
                  {"txtStopPrint", 114, {0}, "0", "255", {255}},
                  {"cmbHeatAdj", 130, {3, 0}, "-50", "25", {0x19, 0x00}},
                  {"cmbPrintSpeed", 132, {1}, "2", "3", {3}},
              });
    // Control returns null for a name the dialog does not have, so no box could have put a value
    // into byte 101.
    EXPECT_EQ(dialog->Control(QStringLiteral("gpbSmallLabel")), nullptr);
}

// Paper mode 3 lies past the codes used in these tables (0 receipt, 1 label, 2 black mark) and
// shows as receipt. The language boxes store one code each: 17 for PC866, 10 for Denmark II.
TEST_F(PrintLayout, J17S)
{
    // The type table has to be in place before RunLayout opens the dialog; written later, it would
    // come after the rows have been checked.
    WriteTypeTable({{"IPS6", ",J17S,"}});
    RunLayout("T_frmParaSet_J17S", "J17S",
              {
                  {"cmbDensity", 34, {0}, "0", "7", {7}},
                  {"cmbCodepage", 55, {16}, "WPC1252", "PC866(Cyrillic #2)", {17}},
                  {"cmbInternationalCharacter", 56, {15}, "China", "Denmark II", {10}},
                  {"cmbJudgePaperMode", 58, {3}, Lang("_PaperType_Receipt"), Lang("_PaperType_BlackMark"), {2}},
                  {"gpbAutoPosition", 83, {1}, "1", "0", {0}},
                  {"gpbReprintWhenError", 100, {0}, "0", "1", {1}},
                  {"gpbPrintReprint", 113, {0}, "0", "1", {1}},
                  {"txtStopPrint", 114, {9}, "9", "0", {0}},
                  {"cmbHeatAdj", 130, {0xFB, 0xFF}, "-5", "50", {50, 0}},
                  // 9 lies past the last speed (6): the first entry.
                  {"cmbPrintSpeed", 132, {9}, "2", "6", {6}},
              });
}

// Lengths are edited in millimetres and stored in dots, 8 to the millimetre, low byte first: 40 01
// is 320 dots and shows as 40, and 60 becomes 480, written E0 01. A small-label byte of 3 shows as
// on, and switching it off stores a plain 0.
TEST_F(PrintLayout, X63)
{
    RunLayout("T_frmParaSet_X63", "X63",
              {
                  {"cmbDensity", 34, {15}, "15", "0", {0}},
                  {"cmbCodepage", 55, {46}, "WPC1251(Cyrillic)", "PC850(Multilingual)", {2}},
                  {"cmbInternationalCharacter", 56, {10}, "Denmark II", "U.S.A.", {0}},
                  {"cmbJudgePaperMode", 58, {0}, Lang("_PaperType_Receipt"), Lang("_PaperType_Label"), {1}},
                  {"txtMarkMaxLength", 68, {0x40, 0x01}, "40", "60", {0xE0, 0x01}},
                  // A stored 4003 shows 500 and, left alone, goes back as 4003.
                  {"txtLabelMaxLength", 70, {0xA3, 0x0F}, "500", "", {0xA3, 0x0F}},
                  {"gpbAutoPosition", 83, {1}, "1", "0", {0}},
                  {"gpbReprintWhenError", 100, {1}, "1", "0", {0}},
                  {"gpbSmallLabel", 101, {3}, "1", "0", {0}},
                  {"gpbPrintReprint", 113, {1}, "1", "0", {0}},
                  {"txtStopPrint", 114, {30}, "30", "31", {31}},
                  {"cmbHeatAdj", 130, {0x19, 0x00}, "25", "-50", {0xCE, 0xFF}},
                  {"cmbPrintSpeed", 132, {3}, "3", "2", {2}},
                  {"txtLabelMinLength", 134, {0x50, 0x00}, "10", "25", {0xC8, 0x00}},
              });
}

// The lengths probe the edges: 0 dots shows as 0, and 500 mm is 4000 dots, written A0 0F. The
// seven dots at byte 134 show as 0, not 1, so a part of a millimetre is dropped rather than
// rounded.
TEST_F(PrintLayout, ORB)
{
    RunLayout("T_frmParaSet_ORB", "ORB",
              {
                  {"cmbDensity", 34, {8}, "8", "9", {9}},
                  {"cmbJudgePaperMode", 58, {1}, Lang("_PaperType_Label"), Lang("_PaperType_Receipt"), {0}},
                  {"txtMarkMaxLength", 68, {0x00, 0x00}, "0", "500", {0xA0, 0x0F}},
                  {"txtLabelMaxLength", 70, {0x20, 0x03}, "100", "200", {0x40, 0x06}},
                  {"gpbAutoPosition", 83, {0}, "0", "1", {1}},
                  {"gpbReprintWhenError", 100, {0}, "0", "1", {1}},
                  {"gpbSmallLabel", 101, {1}, "1", "0", {0}},
                  {"gpbPrintReprint", 113, {0}, "0", "1", {1}},
                  {"txtStopPrint", 114, {255}, "255", "5", {5}},
                  {"cmbHeatAdj", 130, {0, 0}, "0", "5", {5, 0}},
                  {"cmbPrintSpeed", 132, {2}, "2", "3", {3}},
                  {"txtLabelMinLength", 134, {0x07, 0x00}, "0", "1", {0x08, 0x00}},
              });
}

// Character set 20 matches no entry and shows the first, U.S.A. The lengths 38 and 400 mm are
// limits this dialog corrects to, so they must pass unchanged themselves, as 304 and 3200 dots.
TEST_F(PrintLayout, TMR226)
{
    // The vector type is spelled out because a braced list cannot stand to the left of +. The
    // address rows are appended, so the octets are tested in the same run as the rest of the
    // block.
    RunLayout("T_frmParaSet_TMR226", "TMR226",
              std::vector<FieldCase>{
                  {"cmbBaudRate", 4, {2}, "38400", "115200", {4}},
                  {"cmbDensity", 34, {4}, "4", "5", {5}},
                  {"cmbCodepage", 55, {0}, "Default", "WPC1252", {16}},
                  {"cmbInternationalCharacter", 56, {20}, "U.S.A.", "Korea", {13}},
                  {"cmbJudgePaperMode", 58, {2}, Lang("_PaperType_BlackMark"), Lang("_PaperType_Label"), {1}},
                  {"txtMarkMaxLength", 68, {0x30, 0x01}, "38", "400", {0x80, 0x0C}},
                  {"txtLabelMaxLength", 70, {0x80, 0x0C}, "400", "38", {0x30, 0x01}},
                  {"gpbAutoPosition", 83, {0}, "0", "1", {1}},
                  // Fixed address switched to automatic: the addresses are stored all the same.
                  {"cmbDHCP", 84, {0}, Lang("FormParaSet_503_cmbDHCP_Item1"), Lang("FormParaSet_503_cmbDHCP_Item2"), {1}},
                  {"gpbReprintWhenError", 100, {0}, "0", "1", {1}},
                  {"gpbSmallLabel", 101, {0}, "0", "1", {1}},
                  {"cmbParity", 105, {1}, "ODD", "EVEN", {2}},
                  {"cmbStopBits", 107, {0}, "1", "2", {1}},
                  {"gpbPrintReprint", 113, {1}, "1", "0", {0}},
                  {"txtStopPrint", 114, {60}, "60", "61", {61}},
                  {"cmbHeatAdj", 130, {0xEC, 0xFF}, "-20", "20", {0x14, 0x00}},
                  {"cmbPrintSpeed", 132, {3}, "3", "2", {2}},
                  {"txtLabelMinLength", 134, {0xA0, 0x00}, "20", "30", {0xF0, 0x00}},
              } + Addresses());
}

// Two boxes need care. The density list starts at 1, so position 6 shows "7" and "3" is stored as
// 2. In cmbDHCP 0 is "ON" and 1 is "OFF", the reverse of TMR226, where 0 is the fixed address.
TEST_F(PrintLayout, TVK9)
{
    RunLayout("T_frmParaSet_TVK9", "TVK9",
              std::vector<FieldCase>{
                  {"cmbBaudRate", 4, {0}, "9600", "57600", {3}},
                  {"cmbDensity", 34, {6}, "7", "3", {2}},
                  {"cmbCodepage", 55, {59}, "ISO-8859-1(West Europe)", "Katakana", {1}},
                  {"cmbInternationalCharacter", 56, {3}, "U.K.", "Slovenia/Croatia", {14}},
                  {"cmbJudgePaperMode", 58, {0}, Lang("_PaperType_Receipt"), Lang("_PaperType_BlackMark"), {2}},
                  {"txtMarkMaxLength", 68, {0x08, 0x00}, "1", "499", {0x98, 0x0F}},
                  {"txtLabelMaxLength", 70, {0x10, 0x00}, "2", "3", {0x18, 0x00}},
                  {"gpbPrintType", 76, {0}, "0", "1", {1}},
                  {"gpbAutoPosition", 83, {1}, "1", "0", {0}},
                  {"cmbDHCP", 84, {1}, "OFF", "ON", {0}},
                  {"gpbReprintWhenError", 100, {1}, "1", "0", {0}},
                  {"gpbSmallLabel", 101, {1}, "1", "0", {0}},
                  {"cmbParity", 105, {2}, "EVEN", "NONE", {0}},
                  {"cmbStopBits", 107, {1}, "2", "1", {0}},
                  {"gpbPrintReprint", 113, {0}, "0", "1", {1}},
                  {"txtStopPrint", 114, {1}, "1", "2", {2}},
                  {"txtLabelMinLength", 134, {0x18, 0x00}, "3", "4", {0x20, 0x00}},
              } + Addresses());
    // No heat adjustment, no speed: bytes 130 to 132 came back with the pattern.
    EXPECT_EQ(dialog->Control(QStringLiteral("cmbHeatAdj")), nullptr);
    EXPECT_EQ(dialog->Control(QStringLiteral("cmbPrintSpeed")), nullptr);
}

// Serves the same type as T_frmParaSet_TVK9 but stores density as the number shown, 13 for "13",
// and has a heat adjustment and a speed: -45 is 0xFFD3, written D3 FF. The address goes from
// automatic to fixed, the opposite way to the TVK9 test.
TEST_F(PrintLayout, TVK9_Seagull)
{
    RunLayout("T_frmParaSet_TVK9_Seagull", "TVK9",
              std::vector<FieldCase>{
                  {"cmbBaudRate", 4, {4}, "115200", "9600", {0}},
                  {"cmbDensity", 34, {13}, "13", "14", {14}},
                  // 67 names "CP790" first, which this list leaves out: the first entry.
                  {"cmbCodepage", 55, {67}, "Default", "PC858(Euro)", {19}},
                  {"cmbInternationalCharacter", 56, {0}, "U.S.A.", "China", {15}},
                  {"cmbJudgePaperMode", 58, {1}, Lang("_PaperType_Label"), Lang("_PaperType_Receipt"), {0}},
                  {"gpbPrintType", 76, {1}, "1", "0", {0}},
                  {"gpbAutoPosition", 83, {0}, "0", "1", {1}},
                  {"cmbDHCP", 84, {0}, "ON", "OFF", {1}},
                  {"gpbReprintWhenError", 100, {0}, "0", "1", {1}},
                  {"gpbSmallLabel", 101, {0}, "0", "1", {1}},
                  {"cmbParity", 105, {0}, "NONE", "ODD", {1}},
                  {"cmbStopBits", 107, {1}, "2", "1", {0}},
                  {"gpbPrintReprint", 113, {1}, "1", "0", {0}},
                  {"txtStopPrint", 114, {100}, "100", "99", {99}},
                  {"cmbHeatAdj", 130, {0x32, 0x00}, "50", "-45", {0xD3, 0xFF}},
                  {"cmbPrintSpeed", 132, {2}, "2", "3", {3}},
              } + Addresses());
    // Unlike the TVK9 table, the one above has no length edits; this pins it for the largest label
    // length.
    EXPECT_EQ(dialog->Control(QStringLiteral("txtLabelMaxLength")), nullptr);
}

}  // namespace
}  // namespace blockdialogs
