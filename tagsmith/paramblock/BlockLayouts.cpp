/*
 * Describes the parameter-block dialogs as tables of rows, each saying which bytes of the block a
 * control stands for and how its value is encoded, listed and limited. Layouts of a single dialog
 * are written out directly, while the print-setting and 503 families each filter one shared table
 * by a column of ownership marks and then adjust the copied rows. BlockLayoutOfDialog ties a
 * dialog class name to its table and is the lookup for callers that have nothing but that name.
 * Two small tests tell whether the Bluetooth rows apply and whether a row belongs to one printer
 * alone. Apart from the Bluetooth test, which reads the current printer type, results depend on
 * the arguments only.
 */
#include "BlockLayouts.h"

#include <QByteArray>
#include <iterator>

#include "IniTexts.h"
#include "mdlGlobal.h"
#include "TypeFunctions.h"

// The offsets and control names come from OriginFields, so an origin added there appears in both
// layouts that start from these rows, K31 and W72. The range and digit limit are set here, the
// same for each origin.
std::vector<BlockFieldRow> OriginRows()
{
    std::vector<BlockFieldRow> rows;
    // Designated initializers must follow the order in which BlockFieldRow declares its members,
    // here and in the tables below. A member left out keeps its default, so these rows are one
    // byte wide.
    for (const OriginField& field : OriginFields)
        rows.push_back({.offset = field.offset, .control = field.edit, .encoding = FieldEncoding::ByteNumber, .minimum = 0, .maximum = 89, .maxLength = 2, .filter = InputFilter::Number});
    return rows;
}

// An octet above 255 is corrected to 255 as every ranged edit is: its low 8 bits would give
// the printer an address nobody typed (300 became 44).
std::vector<BlockFieldRow> AddressOctetRows()
{
    // The order of AddressEditControls decides the offset, because the index is added to 88: index
    // 0 gives txtIP1 at 88, index 4 txtSubnet1 at 92 and index 11 txtGateway4 at 99. Reordering
    // that array would move the addresses within the block.
    std::vector<BlockFieldRow> rows;
    for (int i = 0; i < static_cast<int>(std::size(AddressEditControls)); ++i)
        rows.push_back({.offset = 88 + i, .control = AddressEditControls[i], .encoding = FieldEncoding::AddressOctet, .minimum = 0, .maximum = 255, .maxLength = 3, .filter = InputFilter::Number});
    return rows;
}

// Compares the names by their characters, not by pointer, and with case. The search ends at the
// first match, and an empty table gives false. The shared-table functions use it to decide on the
// address octets, and the 503 dialog to decide which controls to build.
bool RowsOwn(const std::vector<BlockFieldRow>& rows, const char* control)
{
    for (const BlockFieldRow& row : rows)
        if (qstrcmp(row.control, control) == 0) return true;
    return false;
}

// Both K31 variants share the offsets of the common rows. The flag changes the density list and
// adds three further rows; the table is built afresh on each call because of that choice.
std::vector<BlockFieldRow> K31LayoutRows(bool seagull)
{
    // The origins come first and the remaining rows are appended, so the table isn't sorted by
    // offset.
    std::vector<BlockFieldRow> rows = OriginRows();
    // With the Position encoding the byte is the index of the entry, not its text: "38400" is the
    // third baud rate and stands for 2. Inserting or reordering items would therefore change the
    // meaning of blocks already stored in printers.
    rows.insert(rows.end(), {
                                {.offset = 52, .control = "cmbBaudRate", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = {"9600", "19200", "38400", "57600", "115200"}},
                                // The sixth, empty density entry keeps a stored 5 as it is.
                                {.offset = 57, .control = "cmbDensity", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = seagull ? NumberEntries(0, 15) : QStringList{"1", "2", "3", "4", "5", ""}},
                                {.offset = 58, .control = "cmbCodepage", .encoding = FieldEncoding::CodePage, .entries = EntrySource::EscCodePages},
                                {.offset = 68, .control = "cmbBuzzerSound", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = NumberEntries(0, 3)},
                                {.offset = 69, .control = "cmbBackLight", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = NumberEntries(0, 3)},
                                {.offset = 76, .control = "gpbReprintWhenError", .encoding = FieldEncoding::OnOff},
                                {.offset = 79, .control = "cmbSenserLoaction", .encoding = FieldEncoding::Position, .entries = EntrySource::CaptionKeys, .items = {"FormParaSet_K31_cmbSenserLoaction_Item1", "FormParaSet_K31_cmbSenserLoaction_Item2"}},
                                {.offset = 80, .control = "gpbPrintReprint", .encoding = FieldEncoding::OnOff},
                                {.offset = 82, .control = "txtStopPrint", .encoding = FieldEncoding::ByteNumber, .minimum = 0, .maximum = 255, .maxLength = 3, .filter = InputFilter::Number},
                            });
    // The plain K31 gets no rows for these bytes, so its table says nothing about 78, 81, 84 and
    // 85.
    if (seagull) {
        // The speed list is left to be filled at show, as it depends on the printer type; the row
        // carries just the source.
        rows.push_back({.offset = 78, .control = "cmbPrintSpeed", .encoding = FieldEncoding::Speed, .entries = EntrySource::Speeds});
        rows.push_back({.offset = 81, .control = "RadioGroup1", .encoding = FieldEncoding::OnOff});
        // Two bytes wide, so the adjustment covers 84 and 85. In the print-setting and 503 layouts
        // byte 84 belongs to cmbDHCP, so offsets can't be carried from one layout to another.
        rows.push_back({.offset = 84, .width = 2, .control = "cmbHeatAdj", .encoding = FieldEncoding::SignedAdjustment, .entries = EntrySource::SignedAdjustment});
    }
    return rows;
}

// Shares the origins and several offsets with the K31 table, such as 57 for the density and 82 for
// txtStopPrint, but has its own detect mode and a Bluetooth part at the end of the block.
std::vector<BlockFieldRow> W72LayoutRows()
{
    std::vector<BlockFieldRow> rows = OriginRows();
    // The Bluetooth name takes bytes 215 to 230 and the PIN 231 to 234, directly behind it. The
    // width is the space in the block and maxLength the limit on typing, so a name of at most 10
    // characters is entered for a field of 16 bytes.
    rows.insert(rows.end(), {
                                {.offset = 57, .control = "cmbDensity", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = NumberEntries(0, 15)},
                                {.offset = 58, .control = "cmbCodepage", .encoding = FieldEncoding::CodePage, .entries = EntrySource::EscCodePages},
                                {.offset = 60, .control = "cmbDetectMode", .encoding = FieldEncoding::Position, .entries = EntrySource::CaptionKeys, .items = {"FormParaSet_W72_cmbDetectMode_Item1", "FormParaSet_W72_cmbDetectMode_Item2", "FormParaSet_W72_cmbDetectMode_Item3"}},
                                {.offset = 76, .control = "gpbReprintWhenError", .encoding = FieldEncoding::OnOff},
                                {.offset = 78, .control = "cmbPrintSpeed", .encoding = FieldEncoding::Speed, .entries = EntrySource::Speeds},
                                {.offset = 80, .control = "gpbPrintReprint", .encoding = FieldEncoding::OnOff},
                                {.offset = 82, .control = "txtStopPrint", .encoding = FieldEncoding::ByteNumber, .minimum = 0, .maximum = 255, .maxLength = 3, .filter = InputFilter::Number},
                                {.offset = 84, .width = 2, .control = "cmbHeatAdj", .encoding = FieldEncoding::SignedAdjustment, .entries = EntrySource::SignedAdjustment},
                                {.offset = 215, .width = 16, .control = "txtBTName", .encoding = FieldEncoding::TextField, .maxLength = 10, .bluetoothOnly = true},
                                {.offset = 231, .width = 4, .control = "txtBTPWD", .encoding = FieldEncoding::PinField, .maxLength = 4, .bluetoothOnly = true},
                                {.offset = 236, .control = "chkSimplePairing", .encoding = FieldEncoding::Tick, .bluetoothOnly = true},
                            });
    return rows;
}

// The table doesn't vary, so it's built on the first call and handed out by reference afterwards.
// Callers that need to change rows must take a copy.
const std::vector<BlockFieldRow>& V24LayoutRows()
{
    // The PIN lies near the start of the block, at 20 to 23, and the name far behind it, at 199 to
    // 214. The speed row uses fixed texts instead of EntrySource::Speeds, so the list is "2", "3"
    // and "4" whatever the printer type is.
    static const std::vector<BlockFieldRow> rows = {
        {.offset = 20, .width = 4, .control = "txtBTPWD", .encoding = FieldEncoding::PinField, .maxLength = 4, .filter = InputFilter::BluetoothPin, .bluetoothOnly = true},
        {.offset = 34, .control = "cmbDensity", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = NumberEntries(0, 15)},
        {.offset = 55, .control = "cmbCodepage", .encoding = FieldEncoding::CodePage, .entries = EntrySource::EscCodePages},
        {.offset = 56, .control = "cmbInternationalCharacter", .encoding = FieldEncoding::CharacterSet, .entries = EntrySource::CharacterSets},
        {.offset = 58, .control = "cmbJudgePaperMode", .encoding = FieldEncoding::Position, .entries = EntrySource::CaptionKeys, .items = {"_PaperType_Receipt", "_PaperType_Label"}},
        {.offset = 83, .control = "gpbAutoPosition", .encoding = FieldEncoding::OnOff},
        {.offset = 100, .control = "gpbReprintWhenError", .encoding = FieldEncoding::OnOff},
        {.offset = 113, .control = "gpbPrintReprint", .encoding = FieldEncoding::OnOff},
        {.offset = 114, .control = "txtStopPrint", .encoding = FieldEncoding::ByteNumber, .minimum = 0, .maximum = 255, .maxLength = 3, .filter = InputFilter::Number},
        {.offset = 130, .width = 2, .control = "cmbHeatAdj", .encoding = FieldEncoding::SignedAdjustment, .entries = EntrySource::SignedAdjustment},
        {.offset = 132, .control = "cmbPrintSpeed", .encoding = FieldEncoding::Speed, .entries = EntrySource::Texts, .items = {"2", "3", "4"}},
        {.offset = 162, .control = "chkSimplePairing", .encoding = FieldEncoding::Tick, .bluetoothOnly = true},
        {.offset = 199, .width = 16, .control = "txtBTName", .encoding = FieldEncoding::TextField, .maxLength = 10, .filter = InputFilter::BluetoothName, .bluetoothOnly = true},
    };
    return rows;
}

// Has many offsets in common with the V24 table, among them 34, 55, 83 and 130, but keeps the
// Bluetooth settings together at the front. Built once and shared, like that table.
const std::vector<BlockFieldRow>& V58LayoutRows()
{
    // The name fills bytes 9 to 24 and the PIN follows at 25 to 28. The paper list has a third
    // entry, black mark, which the V24 list lacks; since the position is what counts, it had to go
    // last for the first two to keep the values 0 and 1.
    static const std::vector<BlockFieldRow> rows = {
        {.offset = 9, .width = 16, .control = "txtBTName", .encoding = FieldEncoding::TextField, .maxLength = 10, .bluetoothOnly = true},
        {.offset = 25, .width = 4, .control = "txtBTPWD", .encoding = FieldEncoding::PinField, .maxLength = 4, .bluetoothOnly = true},
        {.offset = 31, .control = "chkSimplePairing", .encoding = FieldEncoding::Tick, .bluetoothOnly = true},
        {.offset = 34, .control = "cmbDensity", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = NumberEntries(0, 15)},
        {.offset = 55, .control = "cmbCodepage", .encoding = FieldEncoding::CodePage, .entries = EntrySource::EscCodePages},
        {.offset = 58, .control = "cmbJudgePaperMode", .encoding = FieldEncoding::Position, .entries = EntrySource::CaptionKeys, .items = {"_PaperType_Receipt", "_PaperType_Label", "_PaperType_BlackMark"}},
        {.offset = 83, .control = "gpbAutoPosition", .encoding = FieldEncoding::OnOff},
        {.offset = 100, .control = "gpbReprintWhenError", .encoding = FieldEncoding::OnOff},
        {.offset = 113, .control = "gpbPrintReprint", .encoding = FieldEncoding::OnOff},
        {.offset = 114, .control = "txtStopPrint", .encoding = FieldEncoding::ByteNumber, .minimum = 0, .maximum = 255, .maxLength = 3, .filter = InputFilter::Number},
        {.offset = 130, .width = 2, .control = "cmbHeatAdj", .encoding = FieldEncoding::SignedAdjustment, .entries = EntrySource::SignedAdjustment},
        {.offset = 132, .control = "cmbPrintSpeed", .encoding = FieldEncoding::Speed, .entries = EntrySource::Speeds},
    };
    return rows;
}

// Built once, as the tables above. The settings from byte 82 on differ from V24 and V58: automatic
// positioning is at 82 instead of 83, the heat adjustment at 90 instead of 130 and the speed at 92
// instead of 132.
const std::vector<BlockFieldRow>& X26LayoutRows()
{
    // The name may have 9 characters here, one fewer than in the other layouts. Starting at byte
    // 10, nine one-byte characters end at 18, short of the PIN at 20, so the limit mustn't be
    // raised without regard to that place.
    static const std::vector<BlockFieldRow> rows = {
        {.offset = 10, .width = 16, .control = "txtBTName", .encoding = FieldEncoding::TextField, .maxLength = 9, .filter = InputFilter::BluetoothName, .bluetoothOnly = true},
        {.offset = 20, .width = 4, .control = "txtBTPWD", .encoding = FieldEncoding::PinField, .maxLength = 4, .filter = InputFilter::BluetoothPin, .bluetoothOnly = true},
        {.offset = 34, .control = "cmbDensity", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = NumberEntries(0, 15)},
        {.offset = 55, .control = "cmbCodepage", .encoding = FieldEncoding::CodePage, .entries = EntrySource::EscCodePages},
        {.offset = 56, .control = "cmbInternationalCharacter", .encoding = FieldEncoding::CharacterSet, .entries = EntrySource::CharacterSets},
        {.offset = 58, .control = "cmbJudgePaperMode", .encoding = FieldEncoding::Position, .entries = EntrySource::CaptionKeys, .items = {"_PaperType_Receipt", "_PaperType_Label", "_PaperType_BlackMark"}},
        {.offset = 61, .control = "cmbProtocolType", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = {"ESC Protocol", "TSC Protocol"}},
        {.offset = 67, .control = "ComboBox1", .encoding = FieldEncoding::Position, .entries = EntrySource::CaptionKeys, .items = {"FormParaSet_TMR_cmbKero1", "FormParaSet_TMR_cmbKero2"}},
        {.offset = 82, .control = "gpbAutoPosition", .encoding = FieldEncoding::OnOff},
        {.offset = 90, .width = 2, .control = "cmbHeatAdj", .encoding = FieldEncoding::SignedAdjustment, .entries = EntrySource::SignedAdjustment},
        {.offset = 92, .control = "cmbPrintSpeed", .encoding = FieldEncoding::Speed, .entries = EntrySource::Texts, .items = {"2", "3", "4"}},
    };
    return rows;
}

namespace {

// The three length rows of the TMR layout differ in offset and control alone. Each covers two
// bytes, because the upper limit of 400 doesn't fit into one.
BlockFieldRow TmrLength(int offset, const char* control)
{
    return {.offset = offset, .width = 2, .control = control, .encoding = FieldEncoding::Millimetres, .minimum = 38, .maximum = 400, .maxLength = 3, .filter = InputFilter::Number};
}

// One row of the shared table; owners holds one mark per model in the order of
// PrintLayoutModel: J17D, B5, J17S, X63, ORB, TMR226, TVK9, TVK9_Seagull.
struct PrintLayoutOwnedRow {
    // The row as most of its owners use it; PrintLayoutRows changes density, DHCP and length rows
    // in its own copy.
    BlockFieldRow row;
    // An 'x' means that the model has the row, and any other character that it has not. The string
    // must have a character for each model, as it's indexed by the enum value without a length
    // check.
    const char* owners;
};

// Sets no range, so minimum 0 and maximum -1 remain, which means no range correction.
// PrintLayoutRows fills in the range afterwards, as it depends on the model.
BlockFieldRow PrintLayoutLength(int offset, const char* control)
{
    return {.offset = offset, .width = 2, .control = control, .encoding = FieldEncoding::Millimetres, .maxLength = 3, .filter = InputFilter::Number};
}

// Rows common to the eight models are written once and marked per model. A new model needs a new
// character in each string, at the position of its enum value; reordering PrintLayoutModel would
// silently give models the rows of others.
const std::vector<PrintLayoutOwnedRow>& PrintLayoutSharedRows()
{
    // Read the marks by column: "x..xxxxx" gives the small-label group to J17D and withholds it
    // from B5 and J17S, the second and third models. B5 ends up with eight rows: the six marked
    // for everyone, the heat adjustment and the speed. The cmbDHCP row has no entries here because
    // its owners don't agree on them.
    static const std::vector<PrintLayoutOwnedRow> rows = {
        {{.offset = 34, .control = "cmbDensity", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = NumberEntries(0, 15)},
         "xxxxxxxx"},
        {{.offset = 58, .control = "cmbJudgePaperMode", .encoding = FieldEncoding::Position, .entries = EntrySource::CaptionKeys, .items = {"_PaperType_Receipt", "_PaperType_Label", "_PaperType_BlackMark"}},
         "xxxxxxxx"},
        {{.offset = 83, .control = "gpbAutoPosition", .encoding = FieldEncoding::OnOff}, "xxxxxxxx"},
        {{.offset = 100, .control = "gpbReprintWhenError", .encoding = FieldEncoding::OnOff}, "xxxxxxxx"},
        {{.offset = 113, .control = "gpbPrintReprint", .encoding = FieldEncoding::OnOff}, "xxxxxxxx"},
        {{.offset = 114, .control = "txtStopPrint", .encoding = FieldEncoding::ByteNumber, .minimum = 0, .maximum = 255, .maxLength = 3, .filter = InputFilter::Number},
         "xxxxxxxx"},
        {{.offset = 101, .control = "gpbSmallLabel", .encoding = FieldEncoding::OnOff, .entries = EntrySource::CaptionKeys, .items = {"_UnSupport", "_Support"}},
         "x..xxxxx"},
        {{.offset = 130, .width = 2, .control = "cmbHeatAdj", .encoding = FieldEncoding::SignedAdjustment, .entries = EntrySource::SignedAdjustment},
         "xxxxxx.x"},
        {{.offset = 132, .control = "cmbPrintSpeed", .encoding = FieldEncoding::Speed, .entries = EntrySource::Speeds},
         "xxxxxx.x"},
        {{.offset = 55, .control = "cmbCodepage", .encoding = FieldEncoding::CodePage, .entries = EntrySource::EscCodePages},
         "..xx.xxx"},
        {{.offset = 56, .control = "cmbInternationalCharacter", .encoding = FieldEncoding::CharacterSet, .entries = EntrySource::CharacterSets},
         "..xx.xxx"},
        {PrintLayoutLength(68, "txtMarkMaxLength"), "...xxxx."},
        {PrintLayoutLength(70, "txtLabelMaxLength"), "...xxxx."},
        {PrintLayoutLength(134, "txtLabelMinLength"), "...xxxx."},
        {{.offset = 4, .control = "cmbBaudRate", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = {"9600", "19200", "38400", "57600", "115200"}},
         ".....xxx"},
        {{.offset = 105, .control = "cmbParity", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = {"NONE", "ODD", "EVEN"}},
         ".....xxx"},
        {{.offset = 107, .control = "cmbStopBits", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = {"1", "2"}},
         ".....xxx"},
        {{.offset = 76, .control = "gpbPrintType", .encoding = FieldEncoding::OnOff, .entries = EntrySource::CaptionKeys, .items = {"_PrintType1", "_PrintType2"}},
         "......xx"},
        {{.offset = 84, .control = "cmbDHCP", .encoding = FieldEncoding::Position}, ".....xxx"},
    };
    return rows;
}

// One row of the 503 layout; owners holds a mark per variant: 503, 503_Seagull, 503_RQN88K.
struct Layout503OwnedRow {
    // Copied before use, since the density list of one variant differs from the one given here.
    BlockFieldRow row;
    // Works like the marks of the print-setting table, with three characters in the order of the
    // Layout503 enum: "x.x" leaves out Seagull.
    const char* owners;
};

// A table apart from the print-setting one, because some of the same controls sit elsewhere:
// txtStopPrint at 104 instead of 114, the speed at 126 instead of 132 and the heat adjustment at
// 128 instead of 130.
const std::vector<Layout503OwnedRow>& LayoutRows503()
{
    // The paper type is stored as position plus one, so label, receipt and black mark are 1, 2 and
    // 3 in byte 59, and 0 matches no entry. Its row must stay ahead of the custom row, which keeps
    // the writing order noted there.
    static const std::vector<Layout503OwnedRow> rows = {
        {{.offset = 34, .control = "cmbDensity", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = NumberEntries(0, 15)},
         "xxx"},
        {{.offset = 55, .control = "cmbCodepage", .encoding = FieldEncoding::CodePage, .entries = EntrySource::EscCodePages},
         "xxx"},
        {{.offset = Layout503Offsets::PaperTypeOffset, .control = "cmbJudgePaperMode", .encoding = FieldEncoding::PositionPlusOne, .entries = EntrySource::CaptionKeys, .items = {"_PaperType_Label", "_PaperType_Receipt", "_PaperType_BlackMark"}},
         "xxx"},
        // The derived code has no control and is written after byte 59.
        {{.offset = Layout503Offsets::PaperTypeCodeOffset, .control = "", .encoding = FieldEncoding::Custom}, "xxx"},
        {{.offset = 70, .width = 2, .control = "txtLabelMaxLength", .encoding = FieldEncoding::Millimetres, .minimum = 0, .maximum = 500, .maxLength = 3, .filter = InputFilter::Number},
         "x.x"},
        {{.offset = 76, .control = "gpbPrintType", .encoding = FieldEncoding::OnOff, .entries = EntrySource::CaptionKeys, .items = {"_PrintType1", "_PrintType2"}},
         "xxx"},
        {{.offset = 83, .control = "gpbAutoPosition", .encoding = FieldEncoding::OnOff}, "xxx"},
        {{.offset = 84, .control = "cmbDHCP", .encoding = FieldEncoding::Position, .entries = EntrySource::CaptionKeys, .items = {"FormParaSet_503_cmbDHCP_Item1", "FormParaSet_503_cmbDHCP_Item2"}},
         "xx."},
        {{.offset = 100, .control = "gpbReprintWhenError", .encoding = FieldEncoding::OnOff}, "xxx"},
        {{.offset = 101, .control = "gpbSmallLabel", .encoding = FieldEncoding::OnOff, .entries = EntrySource::CaptionKeys, .items = {"_UnSupport", "_Support"}},
         "xxx"},
        {{.offset = 104, .control = "txtStopPrint", .encoding = FieldEncoding::ByteNumber, .minimum = 0, .maximum = 255, .maxLength = 3, .filter = InputFilter::Number},
         "xxx"},
        {{.offset = 126, .control = "cmbPrintSpeed", .encoding = FieldEncoding::Speed, .entries = EntrySource::Speeds},
         ".xx"},
        {{.offset = 128, .width = 2, .control = "cmbHeatAdj", .encoding = FieldEncoding::SignedAdjustment, .entries = EntrySource::SignedAdjustment},
         ".xx"},
    };
    return rows;
}

}  // namespace

// The paper type is a plain position with automatic detection first, so 0 is a real choice here,
// unlike in the 503 layout. The two custom rows mark bytes that the ordinary encodings don't
// cover: the code at 58 has no control, while the voltage at 62 and 63 has an edit. The baud rate,
// parity-free here, sits at byte 4 as in the print-setting table.
std::vector<BlockFieldRow> TmrLayoutRows()
{
    return {
        {.offset = 4, .control = "cmbBaudRate", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = {"9600", "19200", "38400", "57600", "115200"}},
        {.offset = 34, .control = "cmbDensity", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = NumberEntries(0, 15)},
        {.offset = 55, .control = "cmbCodepage", .encoding = FieldEncoding::CodePage, .entries = EntrySource::EscCodePages},
        {.offset = 56, .control = "cmbInternationalCharacter", .encoding = FieldEncoding::CharacterSet, .entries = EntrySource::CharacterSets},
        {.offset = 59, .control = "cmbJudgePaperMode", .encoding = FieldEncoding::Position, .entries = EntrySource::CaptionKeys, .items = {"_PaperType_Auto", "_PaperType_Label", "_PaperType_Receipt", "_PaperType_BlackMark"}},
        // The derived code has no control and is written after byte 59.
        {.offset = TmrLayout::PaperTypeCodeOffset, .control = "", .encoding = FieldEncoding::Custom},
        {.offset = 61, .control = "cmbProtocolType", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts, .items = {"ESC Protocol", "TSC Protocol"}},
        {.offset = TmrLayout::VoltageOffset, .width = 2, .control = TmrLayout::VoltageEdit, .encoding = FieldEncoding::Custom, .maxLength = 3},
        TmrLength(64, "txtLabelMinLength"),
        {.offset = 66, .control = "txtValleyThresholdRate", .encoding = FieldEncoding::ByteNumber, .minimum = 0, .maximum = 100, .maxLength = 3, .filter = InputFilter::Number},
        TmrLength(68, "txtMarkMaxLength"),
        TmrLength(70, "txtLabelMaxLength"),
        {.offset = 82, .control = "gpbAutoPosition", .encoding = FieldEncoding::OnOff},
        {.offset = 90, .width = 2, .control = "cmbHeatAdj", .encoding = FieldEncoding::SignedAdjustment, .entries = EntrySource::SignedAdjustment},
        {.offset = 92, .control = "cmbPrintSpeed", .encoding = FieldEncoding::Speed, .entries = EntrySource::Speeds},
    };
}

// Goes through the shared table in order, keeps the rows marked for the model, adjusts the copies
// and adds the address octets where they belong. For TVK9 that gives 17 rows of the table and 12
// octets, 29 in all.
std::vector<BlockFieldRow> PrintLayoutRows(PrintLayoutModel model)
{
    // The enum value is the index into the marks, J17D being 0 and TVK9_Seagull 7, so the enum
    // must keep its default numbering.
    const int column = static_cast<int>(model);
    const bool tvk9 = model == PrintLayoutModel::TVK9;
    const bool tmr226 = model == PrintLayoutModel::TMR226;
    std::vector<BlockFieldRow> rows;
    for (const PrintLayoutOwnedRow& owned : PrintLayoutSharedRows()) {
        if (owned.owners[column] != 'x') continue;
        // Must be a copy: the shared table is constant and serves the other models too, so a
        // change made for one model mustn't reach it.
        BlockFieldRow row = owned.row;
        // A view of the row's literal without a copy of the text. It outlives the row because the
        // names in the table are string literals.
        const QLatin1String control(row.control);
        if (control == QLatin1String("cmbDensity") && tvk9) {
            // The list starts at "1" while positions start at 0, so on the TVK9 the entry "1"
            // stands for byte value 0 and "7" for 6. The TVK9_Seagull keeps the list from 0 to 15.
            row.items = NumberEntries(1, 7);
        } else if (control == QLatin1String("cmbDHCP")) {
            if (tmr226) {
                // The row came without a source or items, so both have to be set, here with the
                // translated captions that the 503 dialog uses as well.
                row.entries = EntrySource::CaptionKeys;
                row.items = {"FormParaSet_503_cmbDHCP_Item1", "FormParaSet_503_cmbDHCP_Item2"};
            } else {
                // Automatic first, fixed second; these two entries are not translated.
                row.entries = EntrySource::Texts;
                // Order matters, as the position is the value: "ON" is 0 and "OFF" is 1.
                row.items = {"ON", "OFF"};
            }
        } else if (row.encoding == FieldEncoding::Millimetres) {
            // The smallest label length of the TMR226 has no range of its own.
            if (!tmr226) {
                // Applies to the two other kinds of owner besides the TMR226, such as X63 and
                // TVK9, and to each of their three lengths.
                row.minimum = 0;
                row.maximum = 500;
            } else if (control != QLatin1String("txtLabelMinLength")) {
                // Reached for txtMarkMaxLength and txtLabelMaxLength of the TMR226. The excluded
                // edit keeps maximum -1, below its minimum, and with it the rule that just an
                // empty text is corrected, to "0".
                row.minimum = 38;
                row.maximum = 400;
            }
        }
        // The copy is finished, so its string list can be moved into the result.
        rows.push_back(std::move(row));
    }
    // Address edits go with the DHCP choice, so that one mark decides on both: TMR226, TVK9 and
    // TVK9_Seagull get the octets, the other five don't. They're appended behind the table rows.
    if (RowsOwn(rows, "cmbDHCP")) {
        const std::vector<BlockFieldRow> octets = AddressOctetRows();
        rows.insert(rows.end(), octets.begin(), octets.end());
    }
    return rows;
}

// Works as PrintLayoutRows does, on the table of the 503 family, with fewer adjustments. CWE503B
// gets 11 rows and 12 octets, RQN88K 12 rows and no octets.
std::vector<BlockFieldRow> Layout503Rows(Layout503 variant)
{
    // Index into the three marks, so the order of Layout503 and that of the marks must agree.
    const int column = static_cast<int>(variant);
    std::vector<BlockFieldRow> rows;
    for (const Layout503OwnedRow& owned : LayoutRows503()) {
        if (owned.owners[column] != 'x') continue;
        BlockFieldRow row = owned.row;
        // CWE503B offers five density steps, 0 to 4, where the table gives 0 to 15 for the other
        // two. Both lists start at 0, so position and shown number are equal.
        if (variant == Layout503::CWE503B && qstrcmp(row.control, "cmbDensity") == 0) row.items = NumberEntries(0, 4);
        rows.push_back(std::move(row));
    }
    // Owned by CWE503B and Seagull; for RQN88K neither the DHCP row nor an address appears.
    if (RowsOwn(rows, "cmbDHCP")) {
        const std::vector<BlockFieldRow> octets = AddressOctetRows();
        rows.insert(rows.end(), octets.begin(), octets.end());
    }
    return rows;
}

// Searches the list for the exact class name and builds the rows of the match alone, since the
// entries hold functions and not finished tables. An unknown name gives nullopt, which is
// different from a layout without rows.
std::optional<std::vector<BlockFieldRow>> BlockLayoutOfDialog(const QString& dialogClass)
{
    // Captureless lambdas convert to plain function pointers. They supply the fixed argument or,
    // for V24, V58 and X26, turn the shared constant table into a copy that the caller may change.
    // A new block dialog needs an entry here to be found by name.
    const struct {
        const char* dialog;
        std::vector<BlockFieldRow> (*rows)();
    } dialogs[] = {
        {"T_frmParaSet_K31", [] { return K31LayoutRows(false); }},
        {"T_frmParaSet_K31_Seagull", [] { return K31LayoutRows(true); }},
        {"T_frmParaSet_W72", W72LayoutRows},
        {"T_frmParaSet_V24", [] { return V24LayoutRows(); }},
        {"T_frmParaSet_V58", [] { return V58LayoutRows(); }},
        {"T_frmParaSet_X26", [] { return X26LayoutRows(); }},
        {"T_frmParaSet_TMR", TmrLayoutRows},
        {"T_frmParaSet_J17D", [] { return PrintLayoutRows(PrintLayoutModel::J17D); }},
        {"T_frmParaSet_B5", [] { return PrintLayoutRows(PrintLayoutModel::B5); }},
        {"T_frmParaSet_J17S", [] { return PrintLayoutRows(PrintLayoutModel::J17S); }},
        {"T_frmParaSet_X63", [] { return PrintLayoutRows(PrintLayoutModel::X63); }},
        {"T_frmParaSet_ORB", [] { return PrintLayoutRows(PrintLayoutModel::ORB); }},
        {"T_frmParaSet_TMR226", [] { return PrintLayoutRows(PrintLayoutModel::TMR226); }},
        {"T_frmParaSet_TVK9", [] { return PrintLayoutRows(PrintLayoutModel::TVK9); }},
        {"T_frmParaSet_TVK9_Seagull", [] { return PrintLayoutRows(PrintLayoutModel::TVK9_Seagull); }},
        {"T_frmParaSet_503", [] { return Layout503Rows(Layout503::CWE503B); }},
        {"T_frmParaSet_503_Seagull", [] { return Layout503Rows(Layout503::Seagull); }},
        {"T_frmParaSet_503_RQN88K", [] { return Layout503Rows(Layout503::RQN88K); }},
    };
    for (const auto& entry : dialogs)
        if (dialogClass == QLatin1String(entry.dialog)) return entry.rows();
    return std::nullopt;
}

// The answer follows CurPrinterType, so it can change with the selected printer and should be
// asked for again then. True doesn't mean that the dialog has Bluetooth rows: any class except X26
// is tested against the same W72 list, even one whose table has none.
bool BluetoothRowsApply(const QString& dialogClass)
{
    const QString key = dialogClass == QLatin1String("T_frmParaSet_X26") ? QStringLiteral("X26_ParameterSetting_WithBT")
                                                                         : QStringLiteral("W72WithBT");
    return TypeListedEnclosed(CurPrinterType, ParameterSetValue(key));
}

// Decides by the control name alone, so it holds for each layout whatever the offset: txtIP1 sits
// at 88 and txtBTName at 9, 10, 199 or 215.
bool IsIdentityRow(const BlockFieldRow& row)
{
    const QLatin1String control(row.control);
    // The prefixes take in the four numbered edits of each address, such as txtSubnet1 to
    // txtSubnet4. A new control whose name starts this way would count as identity too.
    for (const char* prefix : {"txtIP", "txtSubnet", "txtGateway"})
        if (control.startsWith(QLatin1String(prefix))) return true;
    // Compared in full. The DHCP choice and chkSimplePairing match nothing here and count as
    // ordinary settings.
    return control == QLatin1String("txtBTName") || control == QLatin1String("txtBTPWD");
}
