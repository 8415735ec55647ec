// The TMR dialog: its layout against the virtual printer, the derived paper-type code, the
// sensor voltage in volts, and the protocol detection that picks the read request.
#include "FormParaSet_TMR.h"
#include "print_fixture.h"

namespace blockdialogs {
namespace {

class TmrDialog : public BlockDialogTest {};

// The row without a control stands for byte 58, which the dialog derives from the paper type:
// choosing Auto must turn the stored 0x55 into 0. Auto position, heat adjustment, speed and
// smallest length lie at 82, 90, 92 and 64 here, not at 83, 130, 132 and 134 as in the
// print-setting dialogs.
TEST_F(TmrDialog, Layout)
{
    RunLayout("T_frmParaSet_TMR", "TMR",
              {
                  {"cmbBaudRate", 4, {1}, "19200", "9600", {0}},
                  {"cmbDensity", 34, {9}, "9", "10", {10}},
                  {"cmbCodepage", 55, {13}, "PC857(Turkish)", "PC737(Greek)", {14}},
                  {"cmbInternationalCharacter", 56, {7}, "Spain I", "Spain II", {11}},
                  {"cmbJudgePaperMode", 59, {2}, Lang("_PaperType_Receipt"), Lang("_PaperType_Auto"), {0}},
                  {nullptr, 58, {0x55}, "", "", {0}},
                  {"cmbProtocolType", 61, {1}, "TSC Protocol", "ESC Protocol", {0}},
                  {"txtVoltageBetweenLabelGap", 62, {0x00, 0x10}, "3.3", "1", {0xD9, 0x04}},  // 1241
                  {"txtLabelMinLength", 64, {0x30, 0x01}, "38", "100", {0x20, 0x03}},
                  {"txtValleyThresholdRate", 66, {50}, "50", "100", {100}},
                  {"txtMarkMaxLength", 68, {0x80, 0x0C}, "400", "200", {0x40, 0x06}},
                  {"txtLabelMaxLength", 70, {0x40, 0x06}, "200", "39", {0x38, 0x01}},
                  {"gpbAutoPosition", 82, {0}, "0", "1", {1}},
                  {"cmbHeatAdj", 90, {0xFB, 0xFF}, "-5", "25", {0x19, 0x00}},
                  {"cmbPrintSpeed", 92, {2}, "2", "3", {3}},
              });
}

// Byte 59 holds the list position and byte 58 a code worked out from it. Auto and receipt both
// give code 0, so byte 58 alone cannot tell them apart.
TEST_F(TmrDialog, PaperTypeWritesBothBytes)
{
    const struct {
        const char* entry;
        uint8_t byte59;
        uint8_t byte58;
    } cases[] = {
        {"_PaperType_Auto", 0, 0},
        {"_PaperType_Label", 1, 1},
        {"_PaperType_Receipt", 2, 0},
        {"_PaperType_BlackMark", 3, 2},
    };
    for (const auto& c : cases) {
        virtualprinter::Block block = PatternBlock();
        // 0x99 is none of the expected codes, so a byte 58 that was not rewritten shows up.
        block[58] = 0x99;
        block[59] = 7;  // past the list: the first entry
        Open("T_frmParaSet_TMR", "TMR", block);
        EXPECT_EQ(Find<QComboBox>("cmbJudgePaperMode")->currentIndex(), 0);
        // For Auto the box already shows the wanted entry, yet 0 must replace the stored 7 and
        // 0x99.
        Change("cmbJudgePaperMode", Lang(c.entry));
        dialog->btnSet->click();
        const Bytes written = PrinterBlock();
        EXPECT_EQ(written[59], c.byte59) << c.entry;
        EXPECT_EQ(written[58], c.byte58) << c.entry;
    }
}

TEST_F(TmrDialog, VoltageShowsTenthsOfAVolt)
{
    // Volts are steps times 3.3 / 4096, rounded to one decimal: 2048 gives 1.65 and shows 1.7,
    // 1000 gives 0.806 and shows 0.8. A whole number is shown without a decimal, so 1241 shows as
    // 1.
    const struct {
        uint16_t stored;
        const char* shown;
    } cases[] = {{4096, "3.3"}, {1000, "0.8"}, {0, "0"}, {1241, "1"}, {2048, "1.7"}};
    for (const auto& c : cases) {
        virtualprinter::Block block = PatternBlock();
        block[62] = uint8_t(c.stored & 0xFF);
        block[63] = uint8_t(c.stored >> 8);
        Open("T_frmParaSet_TMR", "TMR", block);
        EXPECT_EQ(Shown("txtVoltageBetweenLabelGap"), c.shown) << c.stored;
    }
}

TEST_F(TmrDialog, TypedVoltageIsCorrectedAndStoredInSteps)
{
    // Volts become steps by 4096 / 3.3, rounded to the nearest: 0.5 gives 621, 2 gives 2482. The
    // range 0 to 3.3 applies first, so 3.4 ends as 4096 and -1 as 0; empty text counts as 0.
    const struct {
        const char* typed;
        const char* afterLeaving;
        uint16_t stored;
    } cases[] = {
        {"1", "1", 1241},  // 4096 / 3.3 = 1241.2
        {"3.4", "3.3", 4096},
        {"3.3", "3.3", 4096},
        {"", "0", 0},
        {"-1", "0", 0},
        {"0.5", "0.5", 621},  // 620.6
        {"2", "2", 2482},     // 2482.4
    };
    for (const auto& c : cases) {
        Open("T_frmParaSet_TMR", "TMR", PatternBlock());
        QLineEdit* edit = Find<QLineEdit>("txtVoltageBetweenLabelGap");
        edit->setText(QString::fromLatin1(c.typed));
        Leave(edit);
        // Read before the click, so the correction seen is the one made on leaving, not one made
        // while storing.
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.afterLeaving)) << c.typed;
        dialog->btnSet->click();
        const Bytes written = PrinterBlock();
        EXPECT_EQ(written[62] | (written[63] << 8), c.stored) << c.typed;
    }
}

// The edit shows a rounded value; applying other settings must not recalibrate the sensor.
TEST_F(TmrDialog, UntouchedVoltageKeepsItsStoredValue)
{
    // Converting the shown 0.8 back would give 993 instead of 1000, so the original bytes must be
    // kept for an edit the user has not changed.
    virtualprinter::Block block = PatternBlock();
    block[62] = 0xE8;  // 1000, shown as 0.8
    block[63] = 0x03;
    Open("T_frmParaSet_TMR", "TMR", block);
    Leave(Find<QLineEdit>("txtVoltageBetweenLabelGap"));
    // Changing another control makes the write provable: byte 34 shows that the block went out, so
    // the kept voltage is not just an unwritten block.
    Change("cmbDensity", "3");
    dialog->btnSet->click();
    const Bytes written = PrinterBlock();
    EXPECT_EQ(written[62], 0xE8);
    EXPECT_EQ(written[63], 0x03);
    EXPECT_EQ(written[34], 3);
}

TEST_F(TmrDialog, TextThatIsNoNumberShowsTheConversionErrorAndWritesNothing)
{
    // Unlike a number out of range, such text is not corrected: nothing is written, the dialog
    // stays open and the message quotes the text.
    const struct {
        const char* edit;
        const char* text;
    } cases[] = {{"txtVoltageBetweenLabelGap", "abc"},
                 {"txtVoltageBetweenLabelGap", "1x"},
                 {"txtValleyThresholdRate", "5a"},
                 {"txtLabelMaxLength", "1 2"}};
    for (const auto& c : cases) {
        Open("T_frmParaSet_TMR", "TMR", PatternBlock());
        const Bytes before = PrinterBlock();
        QLineEdit* edit = Find<QLineEdit>(c.edit);
        edit->setText(QString::fromLatin1(c.text));
        // Clears earlier messages so that the count covers the click alone.
        ui.messages.clear();
        dialog->btnSet->click();
        // Must be an ASSERT, because the lines after it index into messages.
        ASSERT_EQ(ui.messages.size(), 1u) << c.edit << " " << c.text;
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
        EXPECT_TRUE(ui.messages[0].text.contains(QString::fromLatin1(c.text))) << ui.messages[0].text.toStdString();
        EXPECT_EQ(BlockWrites(), 0) << c.edit;
        EXPECT_EQ(PrinterBlock(), before);
        EXPECT_TRUE(dialog->isVisible()) << c.edit;
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.text));

        // Leaving the edit reports the same and leaves the text for the user to mend.
        ui.messages.clear();
        Leave(edit);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    }
}

// The read request follows the language detected when the dialog opens, not the one left by
// an earlier function.
TEST_F(TmrDialog, DetectsTheProtocolBeforeTheRead)
{
    const struct {
        const char* list;
        int32_t protocol;
        std::string request;
    } cases[] = {{"ESC", ProtocolEsc, "\x12\x62"}, {"TSPL", ProtocolTspl, "ZZZCR\n"}};
    for (const auto& c : cases) {
        WriteProtocolTable({{QString::fromLatin1(c.list), ",TMR,"}});
        // Starts from the opposite protocol, so a value left over from before cannot pass for a
        // detected one.
        CurProtocol = c.protocol == ProtocolEsc ? ProtocolTspl : ProtocolEsc;
        Open("T_frmParaSet_TMR", "TMR", PatternBlock());
        EXPECT_EQ(CurProtocol.load(), c.protocol) << c.list;
        std::vector<std::string> reads;
        for (const auto& entry : printer->transcript())
            if (entry.direction == virtualprinter::TranscriptEntry::Direction::In && entry.kind == "block-read")
                reads.emplace_back(entry.bytes.begin(), entry.bytes.end());
        // Comparing the whole list also requires that exactly one block read was sent.
        EXPECT_EQ(reads, std::vector<std::string>{c.request}) << c.list;
    }
}

}  // namespace
}  // namespace blockdialogs
