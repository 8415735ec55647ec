// The layouts of the parameter-block dialogs as data: one row per setting (offset, width,
// control, encoding, entries or range). The dialogs build their controls and take their rows from
// here, and the command line reads and writes blocks by the same rows. No widgets.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "BlockFields.h"

// Where the entries of a list (or the two entries of a radio group) come from.
enum class EntrySource {
    None,              // edits and check boxes; radio groups with "_Disable" and "_Enable"
    Texts,             // the row's items as they stand
    CaptionKeys,       // the row's items are language keys (lists and radio groups)
    EscCodePages,      // the ESC code-page list (empty selector), filled at show
    Speeds,            // the speeds of CurPrinterType, filled at show
    SignedAdjustment,  // "-50" to "50" in steps of 5
    CharacterSets,     // the 16 international character sets
};

// One setting of a layout.
struct BlockFieldRow {
    int offset = 0;
    int width = 1;
    const char* control = "";  // object name of the control
    FieldEncoding encoding = FieldEncoding::Position;
    EntrySource entries = EntrySource::None;
    QStringList items{};  // Texts: the entries; CaptionKeys: their keys
    int minimum = 0;      // number edits: the range of the range correction;
    int maximum = -1;     // maximum < minimum means no range (only empty -> "0")
    int maxLength = 0;    // edits: at most this many characters (0: no limit)
    InputFilter filter = InputFilter::None;
    bool bluetoothOnly = false;  // split and replaced only while BluetoothEnabled holds
};

// The caption of a control (label, group, radio group, check box) from a language key.
struct CaptionKeyRow {
    const char* control;
    const char* key;
};

// The origin edits of the K31 and W72 dialogs, 0 to 89 each.
struct OriginField {
    int offset;
    const char* label;
    const char* edit;
};
inline constexpr OriginField OriginFields[] = {
    {8, "lblPrintToStop", "txtPrintToStop"},
    {12, "lblHOrigin", "txtHOrigin"},
    {14, "lblVOrigin", "txtVOrigin"},
};

// The twelve address edits of the Ethernet group, in block order from byte 88.
inline constexpr const char* AddressEditControls[] = {
    "txtIP1",
    "txtIP2",
    "txtIP3",
    "txtIP4",
    "txtSubnet1",
    "txtSubnet2",
    "txtSubnet3",
    "txtSubnet4",
    "txtGateway1",
    "txtGateway2",
    "txtGateway3",
    "txtGateway4",
};

// The rows of the origins grid: 0 to 89, at most 2 digits.
std::vector<BlockFieldRow> OriginRows();
// The rows of the twelve address edits: IP address at 88 to 91, subnet mask at 92 to 95, gateway
// at 96 to 99, an address octet each (no range, at most 3 digits).
std::vector<BlockFieldRow> AddressOctetRows();
// True when rows hold a row of that control.
bool RowsOwn(const std::vector<BlockFieldRow>& rows, const char* control);

std::vector<BlockFieldRow> K31LayoutRows(bool seagull);
std::vector<BlockFieldRow> W72LayoutRows();
const std::vector<BlockFieldRow>& V24LayoutRows();
const std::vector<BlockFieldRow>& V58LayoutRows();
const std::vector<BlockFieldRow>& X26LayoutRows();

// The TMR layout, and the places its dialog handles itself.
namespace TmrLayout {
inline constexpr int PaperTypeCodeOffset = 58;
inline constexpr int VoltageOffset = 62;
inline constexpr const char* VoltageEdit = "txtVoltageBetweenLabelGap";
}  // namespace TmrLayout
std::vector<BlockFieldRow> TmrLayoutRows();

// The print-setting layout shared by eight dialogs; each model owns some of its rows.
enum class PrintLayoutModel { J17D,
                              B5,
                              J17S,
                              X63,
                              ORB,
                              TMR226,
                              TVK9,
                              TVK9_Seagull };
// The rows a model owns, with its lists and ranges.
std::vector<BlockFieldRow> PrintLayoutRows(PrintLayoutModel model);

// The 503 family: the paper type at 59 and the code derived from it at 58.
enum class Layout503 { CWE503B,
                       Seagull,
                       RQN88K };
namespace Layout503Offsets {
inline constexpr int PaperTypeCodeOffset = 58;
inline constexpr int PaperTypeOffset = 59;
}  // namespace Layout503Offsets
std::vector<BlockFieldRow> Layout503Rows(Layout503 variant);

// The rows of the block dialog of that class (T_frmParaSet_K31, ...); none for a dialog that does
// not work on the parameter block.
std::optional<std::vector<BlockFieldRow>> BlockLayoutOfDialog(const QString& dialogClass);

// Whether the Bluetooth rows of that dialog apply to the current printer type: the types of
// "X26_ParameterSetting_WithBT" for the X26 dialog, of "W72WithBT" for the others that have them.
bool BluetoothRowsApply(const QString& dialogClass);

// A row that makes one printer of a fleet itself rather than a copy of another: its IP address,
// subnet mask, gateway, Bluetooth name and PIN.
bool IsIdentityRow(const BlockFieldRow& row);
