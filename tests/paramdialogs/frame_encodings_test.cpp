// The field encodings, range correction and key filters, without widgets.
#include <gtest/gtest.h>

#include "BlockFields.h"

namespace {

// Checks the conversions between block bytes and control states as plain functions, table by
// table. SplitField turns bytes into a FieldState and ReplaceField turns a state back into bytes;
// CorrectRange, KeyPassesFilter and ParseInteger cover what may be typed and how it becomes a
// number. The block tests build their input with Block, which lays the given bytes over a
// background whose neighbouring bytes differ, so that a stray read or write is noticed. The tables
// place their field at offset 40, and ListOf supplies the entries of list controls.
ParameterBlock Block(std::initializer_list<std::pair<int, std::vector<uint8_t>>> fields)
{
    ParameterBlock block{};
    // At offset 40 the background is 0x8D (0xA5 ^ 0x28), so a field that was never written does
    // not pass for a zero.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(0xA5 ^ i);
    // Offsets are not checked here: a field must fit into the block. Where two fields overlap, the
    // later one wins.
    for (const auto& [offset, bytes] : fields)
        for (size_t i = 0; i < bytes.size(); ++i) block[offset + i] = bytes[i];
    return block;
}

// Only the entries are set; selection and text keep the defaults of FieldState until a test or
// SplitField changes them.
FieldState ListOf(QStringList items)
{
    FieldState state;
    state.box.items = std::move(items);
    return state;
}

TEST(FieldEncodingSplit, BlockBytesBecomeWhatTheControlShows)
{
    const QStringList three = {"a", "b", "c"};
    // The entries run from 2 to 5 inclusive, so index 0 is "2" and index 3 is "5".
    const QStringList speeds = NumberEntries(2, 5);
    // A stored value that fits no entry selects the first one, except that position + 1 of 0
    // selects nothing (-1). Speed stores the number itself, not its position: byte 4 is found at
    // index 2 of 2..5. Signed values are 16 bits with the low byte first, so CE FF is 0xFFCE, that
    // is -50; their entries go in steps of 5, which puts -5 at index 9 and 25 at index 15. Byte 67
    // selects cp790 with abicomp also in the list, while the Replace test writes 67 for ABICOMP:
    // one number goes with two names.
    const struct {
        const char* name;
        FieldEncoding encoding;
        int width;
        std::vector<uint8_t> bytes;
        QStringList items;
        int index;     // expected selection (lists, radio groups, check boxes)
        QString text;  // expected text (edits) or selected entry (lists)
    } cases[] = {
        {"position inside", FieldEncoding::Position, 1, {2}, three, 2, "c"},
        {"position equal to the count", FieldEncoding::Position, 1, {3}, three, 0, "a"},
        {"position far out", FieldEncoding::Position, 1, {255}, three, 0, "a"},
        {"position + 1 of 0 selects nothing", FieldEncoding::PositionPlusOne, 1, {0}, three, -1, ""},
        {"position + 1 of 1", FieldEncoding::PositionPlusOne, 1, {1}, three, 0, "a"},
        {"position + 1 of the count", FieldEncoding::PositionPlusOne, 1, {3}, three, 2, "c"},
        {"on/off 0", FieldEncoding::OnOff, 1, {0}, {}, 0, ""},
        {"on/off any other value", FieldEncoding::OnOff, 1, {7}, {}, 1, ""},
        {"tick 1", FieldEncoding::Tick, 1, {1}, {}, 1, ""},
        {"tick 2 is not ticked", FieldEncoding::Tick, 1, {2}, {}, 0, ""},
        {"speed 0", FieldEncoding::Speed, 1, {0}, speeds, 0, "2"},
        {"speed 1", FieldEncoding::Speed, 1, {1}, speeds, 0, "2"},
        {"speed 4", FieldEncoding::Speed, 1, {4}, speeds, 2, "4"},
        {"speed last", FieldEncoding::Speed, 1, {5}, speeds, 3, "5"},
        {"speed above the list", FieldEncoding::Speed, 1, {6}, speeds, 0, "2"},
        {"signed -50", FieldEncoding::SignedAdjustment, 2, {0xCE, 0xFF}, SignedAdjustmentEntries, 0, "-50"},
        {"signed -5", FieldEncoding::SignedAdjustment, 2, {0xFB, 0xFF}, SignedAdjustmentEntries, 9, "-5"},
        {"signed 25", FieldEncoding::SignedAdjustment, 2, {0x19, 0x00}, SignedAdjustmentEntries, 15, "25"},
        {"signed 3 is not a step", FieldEncoding::SignedAdjustment, 2, {0x03, 0x00}, SignedAdjustmentEntries, 0, "-50"},
        {"code page by number", FieldEncoding::CodePage, 1, {16}, {"Default", "WPC1252", "ABICOMP"}, 1, "WPC1252"},
        {"code page ignoring case", FieldEncoding::CodePage, 1, {67}, {"Default", "cp790", "abicomp"}, 1, "cp790"},
        {"code page unknown", FieldEncoding::CodePage, 1, {99}, {"Default", "WPC1252"}, 0, "Default"},
        {"character set China", FieldEncoding::CharacterSet, 1, {15}, CharacterSetEntries, 15, "China"},
        {"character set out of range", FieldEncoding::CharacterSet, 1, {16}, CharacterSetEntries, 0, "U.S.A."},
    };
    for (const auto& c : cases) {
        FieldState state = ListOf(c.items);
        SplitField(c.encoding, Block({{40, c.bytes}}), 40, c.width, state);
        EXPECT_EQ(state.box.itemIndex, c.index) << c.name;
        // Check boxes and radio groups have no entries here, so SelectedText has to give an empty
        // text even when itemIndex is 1.
        EXPECT_EQ(state.box.SelectedText(), c.text) << c.name;
    }

    // Millimetres are stored as eighths, low byte first: A0 0F is 4000, and 4000 / 8 = 500; 4003 /
    // 8 = 500.375 loses its fraction. A text field ends at a blank, a zero or its full width.
    const struct {
        const char* name;
        FieldEncoding encoding;
        int width;
        std::vector<uint8_t> bytes;
        QString text;
    } edits[] = {
        {"byte number", FieldEncoding::ByteNumber, 1, {200}, "200"},
        {"address octet", FieldEncoding::AddressOctet, 1, {0}, "0"},
        {"millimetres 4000", FieldEncoding::Millimetres, 2, {0xA0, 0x0F}, "500"},
        {"millimetres 4003 rounds down", FieldEncoding::Millimetres, 2, {0xA3, 0x0F}, "500"},
        {"text stops at the blank", FieldEncoding::TextField, 16, {'M', 'y', ' ', 'P', 'r', 'i', 'n', 't', 'e', 'r', 0, 0, 0, 0, 0, 0}, "My"},
        {"text fills its field", FieldEncoding::TextField, 4, {'A', 'B', 'C', 'D'}, "ABCD"},
        {"PIN stops at zero", FieldEncoding::PinField, 4, {'1', '2', 0, 0}, "12"},
    };
    for (const auto& c : edits) {
        FieldState state;
        // An old text that must be replaced, so a SplitField that leaves the text alone fails.
        state.text = "old";
        // The byte after the field is 'E': reading must stop at the field's end.
        ParameterBlock block = Block({{40, c.bytes}});
        // Matters most for the "ABCD" row, which fills bytes 40 to 43 and has no closing zero: one
        // byte too many would give "ABCDE".
        block[40 + c.width] = 'E';
        SplitField(c.encoding, block, 40, c.width, state);
        EXPECT_EQ(state.text, c.text) << c.name;
    }
}

TEST(FieldEncodingReplace, ControlsBecomeExactlyTheirBytes)
{
    // The reverse direction. 500 mm becomes 500 * 8 = 4000 = 0x0FA0, stored as A0 0F. An octet of
    // 300 is not refused but cut to 300 - 256 = 44, so range correction has to run before this
    // step. Text is trimmed and a PIN is not, which is why " 12" keeps its blank. A missing
    // selection or an unknown code page name is stored as 0.
    const struct {
        const char* name;
        FieldEncoding encoding;
        int width;
        QStringList items;
        int index;
        QString text;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"position", FieldEncoding::Position, 1, {"a", "b", "c"}, 2, "", {2}},
        {"position + 1", FieldEncoding::PositionPlusOne, 1, {"a", "b"}, 1, "", {2}},
        {"position + 1 without a selection", FieldEncoding::PositionPlusOne, 1, {"a", "b"}, -1, "", {0}},
        {"on/off on", FieldEncoding::OnOff, 1, {}, 1, "", {1}},
        {"on/off off", FieldEncoding::OnOff, 1, {}, 0, "", {0}},
        {"tick", FieldEncoding::Tick, 1, {}, 1, "", {1}},
        {"byte number", FieldEncoding::ByteNumber, 1, {}, -1, "255", {255}},
        {"address octet 300 keeps the low 8 bits", FieldEncoding::AddressOctet, 1, {}, -1, "300", {44}},
        {"millimetres 500", FieldEncoding::Millimetres, 2, {}, -1, "500", {0xA0, 0x0F}},
        {"signed -50", FieldEncoding::SignedAdjustment, 2, SignedAdjustmentEntries, 0, "", {0xCE, 0xFF}},
        {"signed -5", FieldEncoding::SignedAdjustment, 2, SignedAdjustmentEntries, 9, "", {0xFB, 0xFF}},
        {"signed 25", FieldEncoding::SignedAdjustment, 2, SignedAdjustmentEntries, 15, "", {0x19, 0x00}},
        {"signed 0", FieldEncoding::SignedAdjustment, 2, SignedAdjustmentEntries, 10, "", {0x00, 0x00}},
        {"speed", FieldEncoding::Speed, 1, NumberEntries(2, 5), 3, "", {5}},
        {"code page by name", FieldEncoding::CodePage, 1, {"Default", "ABICOMP"}, 1, "", {67}},
        {"code page name the table lacks", FieldEncoding::CodePage, 1, {"CP437"}, 0, "", {0}},
        {"character set Denmark II", FieldEncoding::CharacterSet, 1, CharacterSetEntries, 10, "", {10}},
        {"character set China", FieldEncoding::CharacterSet, 1, CharacterSetEntries, 15, "", {15}},
        {"text trimmed, zero filled", FieldEncoding::TextField, 6, {}, -1, "  ABC  ", {'A', 'B', 'C', 0, 0, 0}},
        {"text cut to its field", FieldEncoding::TextField, 3, {}, -1, "ABCDE", {'A', 'B', 'C'}},
        {"empty text clears the field", FieldEncoding::TextField, 3, {}, -1, "", {0, 0, 0}},
        {"PIN of two digits", FieldEncoding::PinField, 4, {}, -1, "12", {'1', '2', 0, 0}},
        {"PIN as typed", FieldEncoding::PinField, 4, {}, -1, " 12", {' ', '1', '2', 0}},
    };
    for (const auto& c : cases) {
        const ParameterBlock before = Block({});
        ParameterBlock block = before;
        FieldState state = ListOf(c.items);
        state.box.itemIndex = c.index;
        state.text = c.text;
        QString error;
        ASSERT_TRUE(ReplaceField(c.encoding, block, 40, c.width, state, error)) << c.name;
        // Walks the whole block, not just the field, so a write before or behind it fails as well.
        for (size_t i = 0; i < block.size(); ++i) {
            const int inField = static_cast<int>(i) - 40;
            // Expected bytes count from offset 40; elsewhere the old byte must remain. For i = 41,
            // a two-byte field wants expected[1], while a one-byte field wants the untouched
            // background.
            const uint8_t want = inField >= 0 && inField < static_cast<int>(c.expected.size()) ? c.expected[inField] : before[i];
            EXPECT_EQ(block[i], want) << c.name << ", byte " << i;
        }
    }
}

TEST(FieldEncodingReplace, TextThatIsNoNumberWritesNothing)
{
    // An empty text is refused here, although CorrectRange turns it into "0": the correction has
    // to come first. The last row consists of digits only but does not fit into an int.
    const struct {
        FieldEncoding encoding;
        int width;
        QString text;
    } cases[] = {
        {FieldEncoding::ByteNumber, 1, "12a"},
        {FieldEncoding::AddressOctet, 1, "1.5"},
        {FieldEncoding::Millimetres, 2, ""},
        {FieldEncoding::ByteNumber, 1, "99999999999"},
    };
    for (const auto& c : cases) {
        const ParameterBlock before = Block({});
        ParameterBlock block = before;
        FieldState state;
        state.text = c.text;
        QString error;
        EXPECT_FALSE(ReplaceField(c.encoding, block, 40, c.width, state, error)) << c.text.toStdString();
        // The refusal must come before the first byte is stored, so no half-written field is left
        // behind.
        EXPECT_EQ(block, before);
        EXPECT_TRUE(error.contains(c.text)) << error.toStdString();
    }
}

// Such a field counts as success, not as an error: ReplaceField returns true and writes nothing,
// and SplitField leaves the state as it was.
TEST(FieldEncoding, AFieldOutsideTheBlockIsLeftAlone)
{
    const ParameterBlock before = Block({});
    ParameterBlock block = before;
    FieldState state;
    state.text = "ABCDEFGHIJKLMNOP";
    QString error;
    // One offset before the block, one whose 16 bytes start inside but run to 266, and one just
    // behind byte 255. The second shows that the whole width is checked, not only the start.
    for (int offset : {-1, 250, 256}) {
        EXPECT_TRUE(ReplaceField(FieldEncoding::TextField, block, offset, 16, state, error));
        SplitField(FieldEncoding::TextField, block, offset, 16, state);
    }
    EXPECT_EQ(block, before);
    EXPECT_EQ(state.text, "ABCDEFGHIJKLMNOP");
}

TEST(RangeCorrection, EmptyBecomesZeroThenTheRangeApplies)
{
    // A maximum below the minimum (0, -1) means no range: "999" and "abc" stay, but a blank text
    // still becomes "0". With 38 to 400 an empty text first becomes 0 and is then raised to 38.
    // Text that is no number is reported and left unchanged.
    const struct {
        QString text;
        int minimum;
        int maximum;
        RangeOutcome outcome;
        QString after;
    } cases[] = {
        {"", 0, 89, RangeOutcome::Corrected, "0"},
        {"  ", 0, -1, RangeOutcome::Corrected, "0"},
        {"", 38, 400, RangeOutcome::Corrected, "38"},
        {"90", 0, 89, RangeOutcome::Corrected, "89"},
        {"300", 0, 255, RangeOutcome::Corrected, "255"},
        {"10", 38, 400, RangeOutcome::Corrected, "38"},
        {"89", 0, 89, RangeOutcome::Kept, "89"},
        {"999", 0, -1, RangeOutcome::Kept, "999"},
        {"abc", 0, -1, RangeOutcome::Kept, "abc"},  // without a range the text is not converted
        {"abc", 0, 89, RangeOutcome::NotANumber, "abc"},
        {"1 2", 0, 89, RangeOutcome::NotANumber, "1 2"},
    };
    for (const auto& c : cases) {
        // CorrectRange changes its argument in place, so it works on a copy and the table keeps
        // the typed text for the failure message.
        QString text = c.text;
        EXPECT_EQ(CorrectRange(text, c.minimum, c.maximum), c.outcome) << c.text.toStdString();
        EXPECT_EQ(text, c.after) << c.text.toStdString();
    }
}

TEST(KeyFilters, DigitsForNumbersAndPinsPrintableAsciiForNames)
{
    // Codes 8, 13 and 127 are Backspace, Enter and Delete; the number filter must let them through
    // or the edit could not be edited. For names the blank, the tab (9) and characters beyond
    // ASCII such as 0xE9 are stopped.
    const struct {
        InputFilter filter;
        char16_t typed;
        bool passes;
    } cases[] = {
        {InputFilter::Number, u'0', true},
        {InputFilter::Number, u'9', true},
        {InputFilter::Number, 8, true},
        {InputFilter::Number, 13, true},
        {InputFilter::Number, 127, true},
        {InputFilter::Number, u'a', false},
        {InputFilter::Number, u'-', false},
        {InputFilter::Number, u' ', false},
        {InputFilter::BluetoothPin, u'5', true},
        {InputFilter::BluetoothPin, u'x', false},
        {InputFilter::BluetoothName, u'A', true},
        {InputFilter::BluetoothName, u'~', true},
        {InputFilter::BluetoothName, 127, true},
        {InputFilter::BluetoothName, u' ', false},
        {InputFilter::BluetoothName, 0xE9, false},
        {InputFilter::BluetoothName, 9, false},
        {InputFilter::None, u' ', true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyPassesFilter(c.filter, QChar(c.typed)), c.passes) << int(c.filter) << " " << int(c.typed);
}

TEST(IntegerConversion, WholeDecimalNumbersOnly)
{
    int value = 0;
    EXPECT_TRUE(ParseInteger(" 42", value));
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(ParseInteger("-7", value));
    EXPECT_EQ(value, -7);
    // A blank may lead but not follow, a sign needs digits, and 2147483648 is one more than a
    // 32-bit int holds. The content of value is not looked at after a failure.
    for (const char* bad : {"", " ", "4 2", "42 ", "x", "+", "2147483648", "1e3"})
        EXPECT_FALSE(ParseInteger(QString::fromLatin1(bad), value)) << bad;
}

}  // namespace
