// Values read from the printer go back byte for byte unless the user changed them: no length
// limit, filter or range correction touches what the user left alone, whichever encoding the
// edit has and however the focus moves.
#include <QKeyEvent>

#include "print_fixture.h"

namespace blockdialogs {
namespace {

Bytes Text(const char* text, size_t width)
{
    Bytes bytes(width, 0);
    for (size_t i = 0; text[i] && i < width; ++i) bytes[i] = static_cast<uint8_t>(text[i]);
    return bytes;
}

// A stored value the edit cannot take whole: wider than its length limit, past its range, or
// holding more than the edit shows.
struct StoredCase {
    const char* className;
    const char* type;
    const char* edit;
    int offset;
    Bytes stored;
    const char* shown;
};

const StoredCase StoredValues[] = {
    // byte number
    {"T_frmParaSet_K31", "K31", "txtPrintToStop", 8, {150}, "150"},
    {"T_frmParaSet_K31", "K31", "txtHOrigin", 12, {95}, "95"},
    {"T_frmParaSet_W72", "W72", "txtVOrigin", 14, {255}, "255"},
    {"T_frmParaSet_TMR", "TMR", "txtValleyThresholdRate", 66, {200}, "200"},
    // millimetres
    {"T_frmParaSet_X63", "X63", "txtMarkMaxLength", 68, {0x40, 0x1F}, "1000"},
    {"T_frmParaSet_X63", "X63", "txtLabelMaxLength", 70, {0xC0, 0x12}, "600"},
    {"T_frmParaSet_X63", "X63", "txtLabelMinLength", 134, {0xA3, 0x0F}, "500"},  // 4003 dots
    {"T_frmParaSet_TMR226", "TMR226", "txtLabelMinLength", 134, {0xFF, 0xFF}, "8191"},
    {"T_frmParaSet_TMR", "TMR", "txtLabelMinLength", 64, {0x08, 0x00}, "1"},
    {"T_frmParaSet_503", "CWE503B", "txtLabelMaxLength", 70, {0x00, 0x7D}, "4000"},
    // text field
    {"T_frmParaSet_W72", "BTTYPE", "txtBTName", 215, Text("ABCDEFGHIJKL", 16), "ABCDEFGHIJKL"},
    {"T_frmParaSet_V24", "BTTYPE", "txtBTName", 199, Text("My Printer", 16), "My"},
    {"T_frmParaSet_V58", "BTTYPE", "txtBTName", 9, Text("0123456789ABCDEF", 16), "0123456789ABCDEF"},
    // PIN field: letters in a digits-only PIN, a blank inside it
    {"T_frmParaSet_V24", "BTTYPE", "txtBTPWD", 20, Text("12ab", 4), "12ab"},
    {"T_frmParaSet_W72", "BTTYPE", "txtBTPWD", 231, Text("12 4", 4), "12"},
    // address octet (no range, but three digits)
    {"T_frmParaSet_TVK9", "TVK9", "txtIP1", 88, {255}, "255"},
};

class PrinterValues : public BlockDialogTest {
protected:
    void SetUp() override
    {
        BlockDialogTest::SetUp();
        WriteTypeTable({{"W72WithBT", ",BTTYPE,"}});
    }

    // Shows the dialog over a pattern block holding the case's bytes and checks the edit.
    QLineEdit* OpenWith(const StoredCase& c, virtualprinter::Block& block)
    {
        block = PatternBlock();
        Lay(block, c.offset, c.stored);
        Open(QString::fromLatin1(c.className), QString::fromLatin1(c.type), block);
        if (HasFatalFailure()) return nullptr;
        QLineEdit* edit = Find<QLineEdit>(c.edit);
        if (edit) EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.className << " " << c.edit;
        return edit;
    }

    void ExpectFieldAsRead(const StoredCase& c)
    {
        const Bytes written = PrinterBlock();
        for (size_t i = 0; i < c.stored.size(); ++i)
            EXPECT_EQ(int(written[c.offset + i]), int(c.stored[i]))
                << c.className << " " << c.edit << " byte " << c.offset + i;
    }
};

TEST_F(PrinterValues, AnUntouchedValueGoesBackAsReadWhateverTheEditCouldTake)
{
    for (const StoredCase& c : StoredValues) {
        virtualprinter::Block block;
        QLineEdit* edit = OpenWith(c, block);
        if (!edit) continue;
        // The focus passes through the edit without a change.
        Leave(edit);
        dialog->btnSet->click();
        ASSERT_EQ(BlockWrites(), 1) << c.className << " " << c.edit;
        ExpectFieldAsRead(c);
    }
}

// The X26 PIN lies inside the name field: a new name must not take the untouched PIN with it.
TEST_F(PrinterValues, X26NameChangedBesideAnUntouchedPin)
{
    Bytes field = Text("NINECHARS", 16);
    std::copy_n("2468", 4, field.begin() + 10);
    virtualprinter::Block block = PatternBlock();
    Lay(block, 10, field);
    WriteTypeTable({{"X26_ParameterSetting_WithBT", ",BTTYPE,"}});
    Open("T_frmParaSet_X26", "BTTYPE", block);
    ASSERT_EQ(Shown("txtBTPWD"), "2468");
    Change("txtBTName", "ABC");
    dialog->btnSet->click();
    Bytes expected = Text("ABC", 16);
    std::copy_n("2468", 4, expected.begin() + 10);
    const Bytes written = PrinterBlock();
    EXPECT_EQ(Bytes(written.begin() + 10, written.begin() + 26), expected);
}

}  // namespace
}  // namespace blockdialogs
