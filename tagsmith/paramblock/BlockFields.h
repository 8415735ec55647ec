// The field encodings of the parameter-block dialogs: how a setting's block bytes become what a
// control shows and back. Toolkit-free, so every encoding is tested without widgets; the dialog
// frame copies a ChoiceBox or a text into its combo box, radio group, check box or edit.
#pragma once

#include <QString>
#include <QStringList>

#include "ChoiceBox.h"
#include "Detection.h"
#include "ParameterBlock.h"

enum class FieldEncoding {
    Position,          // byte = list position; out of range selects the first entry
    PositionPlusOne,   // byte = position + 1; 0 leaves the list without a selection
    OnOff,             // radio group of two entries: 0 -> entry 0, anything else -> entry 1
    ByteNumber,        // decimal text of the byte; stored as the low 8 bits of the number
    Millimetres,       // 16-bit little-endian dots, 8 dots per millimetre
    SignedAdjustment,  // value byte, then sign byte (0 positive, otherwise value - 256)
    Speed,             // byte v selects entry v - 2 (the entries are the speeds from "2")
    CodePage,          // ESC code-page number by table N, selected by name ignoring case
    CharacterSet,      // position in the 16 international character sets
    TextField,         // bytes up to the first byte <= 0x20; stored trimmed, zero-filled
    PinField,          // as TextField but stored as typed (no blanks removed)
    AddressOctet,      // as ByteNumber (no range: 300 is stored as 44)
    Tick,              // check box: ticked only when the byte is 1; stored as 1 or 0
    Custom,            // handled by the dialog itself
};

// Key filters of the edits.
enum class InputFilter {
    None,
    Number,         // backspace, carriage return, 0-9 and 127
    BluetoothName,  // backspace, carriage return and 33-127 (printable ASCII without the blank)
    BluetoothPin,   // as Number
};

// True when the typed character passes the filter.
bool KeyPassesFilter(InputFilter filter, QChar typed);

// The fixed lists.
extern const QStringList SignedAdjustmentEntries;  // "-50", "-45", ..., "50" (21 entries)
extern const QStringList CharacterSetEntries;      // "U.S.A." ... "China" (16 entries)
// "first" up to "last" as decimal texts.
QStringList NumberEntries(int first, int last);

// What a control shows. Lists, radio groups and check boxes use box.itemIndex (a check box: 0
// or 1); edits use text. box.items must hold the list's entries before a split.
struct FieldState {
    ChoiceBox box;
    QString text;
};

// Block to control. A field that does not lie inside the block leaves the state untouched.
void SplitField(FieldEncoding encoding, const ParameterBlock& block, int offset, int width,
                FieldState& state);

// Control to block. False, with the message in errorText and the block untouched, when a
// number edit holds a text that is not a whole number. A field outside the block is skipped.
bool ReplaceField(FieldEncoding encoding, ParameterBlock& block, int offset, int width,
                  const FieldState& state, QString& errorText);

// A whole decimal number as the toolkit's integer conversion takes it: blanks before it, a sign,
// digits, nothing after. False for anything else and for numbers beyond 32 bits.
bool ParseInteger(const QString& text, int& value);
// The conversion error shown for a text that is not a whole number.
QString ConversionErrorText(const QString& text);

enum class RangeOutcome { Kept,
                          Corrected,
                          NotANumber };
// Range correction of a number edit: an empty (or blank) text becomes "0"; with a range
// (minimum <= maximum) a value above the maximum becomes the maximum, then one below the
// minimum the minimum. NotANumber leaves text as it was.
RangeOutcome CorrectRange(QString& text, int minimum, int maximum);
