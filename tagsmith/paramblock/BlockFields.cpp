/*
 * Converts between the raw bytes of a parameter block and the selection or text a dialog control
 * shows, with the key filtering and range correction that number edits need. SplitField reads a
 * field into a FieldState and ReplaceField writes it back, both switching on the same encoding, so
 * a change to one direction needs its counterpart in the other. The control's list must be filled
 * before a split, because several encodings search or index it. Numeric fields go through
 * ParseInteger in the write direction, and a text it rejects stops the write before the block is
 * touched.
 */
#include "BlockFields.h"

#include <QByteArray>
#include <limits>

#include "ValueLists.h"
#include "IniTexts.h"
#include "CodePageText.h"

const QStringList SignedAdjustmentEntries = [] {
    QStringList entries;
    for (int value = -50; value <= 50; value += 5) entries.append(QString::number(value));
    return entries;
}();

// The order is part of the data: the CharacterSet encoding stores the list position itself, so
// "Denmark II" stands for byte 10. Inserting or sorting entries would change what stored bytes
// mean.
const QStringList CharacterSetEntries = {
    QStringLiteral("U.S.A."),
    QStringLiteral("France"),
    QStringLiteral("Germany"),
    QStringLiteral("U.K."),
    QStringLiteral("Denmark I"),
    QStringLiteral("Sweden"),
    QStringLiteral("Italy"),
    QStringLiteral("Spain I"),
    QStringLiteral("Japan"),
    QStringLiteral("Norway"),
    QStringLiteral("Denmark II"),
    QStringLiteral("Spain II"),
    QStringLiteral("Latin"),
    QStringLiteral("Korea"),
    QStringLiteral("Slovenia/Croatia"),
    QStringLiteral("China"),
};

// Both ends are included; a last below first gives an empty list.
QStringList NumberEntries(int first, int last)
{
    QStringList entries;
    for (int value = first; value <= last; ++value) entries.append(QString::number(value));
    return entries;
}

bool KeyPassesFilter(InputFilter filter, QChar typed)
{
    const char16_t code = typed.unicode();
    // Backspace and carriage return arrive as typed characters too, so both restricting filters
    // let them through.
    const bool control = code == 8 || code == 13;
    switch (filter) {
        case InputFilter::None:
            return true;
        case InputFilter::Number:
        case InputFilter::BluetoothPin:
            return control || (code >= u'0' && code <= u'9') || code == 127;
        case InputFilter::BluetoothName:
            return control || (code >= 33 && code <= 127);
    }
    return true;
}

bool ParseInteger(const QString& text, int& value)
{
    qsizetype at = 0;
    while (at < text.size() && text[at] == u' ') ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) {
        negative = text[at] == u'-';
        ++at;
    }
    // Rejects an empty text, blanks alone and a sign with no digits after it.
    if (at >= text.size()) return false;
    long long number = 0;
    for (; at < text.size(); ++at) {
        const char16_t code = text[at].unicode();
        if (code < u'0' || code > u'9') return false;
        number = number * 10 + (code - u'0');
        // The bound is one above the largest int so that the digits of -2147483648 get through
        // before the sign is applied. Testing after each digit also keeps the 64-bit sum from
        // overflowing on a long text.
        if (number > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
    }
    if (negative) number = -number;
    if (number > std::numeric_limits<int>::max() || number < std::numeric_limits<int>::min()) return false;
    value = static_cast<int>(number);
    return true;
}

QString ConversionErrorText(const QString& text)
{
    return LangTextWith(QStringLiteral("_Err_NotAnInteger"), text);
}

// Blank text is replaced before the range applies, so with a range of 1 to 10 it turns into "0"
// and then "1".
RangeOutcome CorrectRange(QString& text, int minimum, int maximum)
{
    RangeOutcome outcome = RangeOutcome::Kept;
    if (text.trimmed().isEmpty()) {
        text = QStringLiteral("0");
        outcome = RangeOutcome::Corrected;
    }
    // A maximum below the minimum means no range: the text is then not parsed, and NotANumber
    // cannot result.
    if (maximum < minimum) return outcome;
    int value = 0;
    if (!ParseInteger(text, value)) return RangeOutcome::NotANumber;
    if (value > maximum) {
        text = QString::number(maximum);
        value = maximum;
        outcome = RangeOutcome::Corrected;
    }
    if (value < minimum) {
        text = QString::number(minimum);
        outcome = RangeOutcome::Corrected;
    }
    return outcome;
}

namespace {

// Callers check this before indexing the block, since Word, PutWord and PutText do no bounds
// checks of their own.
bool Inside(int offset, int width)
{
    return offset >= 0 && width > 0 && offset + width <= static_cast<int>(std::tuple_size_v<ParameterBlock>);
}

int Word(const ParameterBlock& block, int offset) { return block[offset] | (block[offset + 1] << 8); }

void PutWord(ParameterBlock& block, int offset, int value)
{
    block[offset] = static_cast<uint8_t>(value & 0xFF);
    block[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void SelectPositionOrFirst(ChoiceBox& box, int position)
{
    if (position >= 0 && position < box.Count())
        box.Select(position);
    else
        box.SelectFirst();
}

bool ParseOrReport(const QString& text, int& value, QString& errorText)
{
    if (ParseInteger(text, value)) return true;
    errorText = ConversionErrorText(text);
    return false;
}

// Text longer than the field is cut at width, and then no terminating zero is stored. For shorter
// text the rest is zeroed, which clears what a longer earlier value left behind.
void PutText(ParameterBlock& block, int offset, int width, const QString& text)
{
    QByteArray bytes(text.size(), '\0');
    if (!text.isEmpty()) TextToBytes(text, bytes);
    for (int i = 0; i < width; ++i)
        block[offset + i] = i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0;
}

}  // namespace

void SplitField(FieldEncoding encoding, const ParameterBlock& block, int offset, int width, FieldState& state)
{
    if (!Inside(offset, width)) return;
    const int v = block[offset];
    ChoiceBox& box = state.box;
    switch (encoding) {
        case FieldEncoding::Position:
        case FieldEncoding::CharacterSet:
            SelectPositionOrFirst(box, v);
            break;
        case FieldEncoding::PositionPlusOne:
            box.Select(v - 1);  // 0, and anything past the list, leaves nothing selected
            break;
        case FieldEncoding::OnOff:
            // Any non-zero byte selects entry 1, and ReplaceField writes that back as 1, so a byte
            // of 5 does not survive a round trip.
            box.itemIndex = v == 0 ? 0 : 1;
            break;
        case FieldEncoding::ByteNumber:
        case FieldEncoding::AddressOctet:
            state.text = QString::number(v);
            break;
        case FieldEncoding::Millimetres:
            // Bytes 40 01 (hex) are 320 dots and show as "40". The division drops a remainder, so
            // 325 dots also show as 40.
            if (width >= 2) state.text = QString::number(Word(block, offset) / 8);
            break;
        case FieldEncoding::SignedAdjustment:
            // Bytes 251 and 255 give 251 - 256 = -5 and select the entry "-5".
            if (width >= 2) SelectIgnoringCase(box, QString::number(block[offset + 1] == 0 ? v : v - 256));
            break;
        case FieldEncoding::Speed:
            // The upper bound is Count() + 1 because the entries start at speed 2: with five
            // entries, bytes 2 to 6 map to positions 0 to 4, and other bytes fall back to the
            // first entry.
            SelectPositionOrFirst(box, v >= 2 && v <= box.Count() + 1 ? v - 2 : 0);
            break;
        case FieldEncoding::CodePage: {
            const QString name = CodePageByNumber(QString::number(v));
            if (name == QStringLiteral("0"))
                box.SelectFirst();
            else
                SelectIgnoringCase(box, name);
            break;
        }
        case FieldEncoding::TextField:
        case FieldEncoding::PinField: {
            state.text.clear();
            BytesToText(QByteArray(reinterpret_cast<const char*>(block.data()) + offset, width), state.text);
            break;
        }
        case FieldEncoding::Tick:
            box.itemIndex = v == 1 ? 1 : 0;
            break;
        case FieldEncoding::Custom:
            break;
    }
}

bool ReplaceField(FieldEncoding encoding, ParameterBlock& block, int offset, int width, const FieldState& state,
                  QString& errorText)
{
    // A field outside the block counts as success, so it raises no error message.
    if (!Inside(offset, width)) return true;
    const ChoiceBox& box = state.box;
    int value = 0;
    switch (encoding) {
        case FieldEncoding::Position:
        case FieldEncoding::CharacterSet:
            // A list without a selection has nothing to say about its byte.
            if (box.itemIndex >= 0) block[offset] = static_cast<uint8_t>(box.itemIndex);
            break;
        case FieldEncoding::PositionPlusOne:
            block[offset] = static_cast<uint8_t>(box.itemIndex >= 0 ? box.itemIndex + 1 : 0);
            break;
        case FieldEncoding::OnOff:
        case FieldEncoding::Tick:
            block[offset] = box.itemIndex == 1 ? 1 : 0;
            break;
        case FieldEncoding::ByteNumber:
        case FieldEncoding::AddressOctet:
            if (!ParseOrReport(state.text, value, errorText)) return false;
            block[offset] = static_cast<uint8_t>(value & 0xFF);
            break;
        case FieldEncoding::Millimetres:
            if (!ParseOrReport(state.text, value, errorText)) return false;
            // Unsigned arithmetic makes a huge number wrap instead of overflowing an int, and the
            // mask keeps 16 bits: 40 becomes 320, stored as 40 01 (hex), while 8192 becomes 0.
            if (width >= 2) PutWord(block, offset, static_cast<int>((static_cast<unsigned>(value) * 8u) & 0xFFFFu));
            break;
        case FieldEncoding::SignedAdjustment:
            if (!ParseOrReport(box.SelectedText(), value, errorText)) return false;
            if (width >= 2) {
                // Reverses the split: -5 is stored as 251 followed by 0xFF, and 5 as 5 followed by
                // 0.
                block[offset] = static_cast<uint8_t>(value >= 0 ? value & 0xFF : (value + 256) & 0xFF);
                block[offset + 1] = value >= 0 ? 0x00 : 0xFF;
            }
            break;
        case FieldEncoding::Speed:
            // The number comes from the entry's text, not its position, so the speed list must
            // hold plain whole numbers.
            if (!ParseOrReport(box.SelectedText(), value, errorText)) return false;
            block[offset] = static_cast<uint8_t>(value & 0xFF);
            break;
        case FieldEncoding::CodePage:
            // toInt gives 0 for a text that is not a number, so such a lookup result is stored as
            // byte 0 without an error.
            block[offset] = static_cast<uint8_t>(CodePageByName(box.SelectedText()).toInt() & 0xFF);
            break;
        case FieldEncoding::TextField:
            PutText(block, offset, width, state.text.trimmed());
            break;
        case FieldEncoding::PinField:
            PutText(block, offset, width, state.text);
            break;
        case FieldEncoding::Custom:
            break;
    }
    return true;
}
