/*
 * Checks the small helpers for text, bytes, checksums, numbers and files, mostly with tables of
 * input and expected result that run through one loop. The plain tests need no setup, while those
 * on FileHelpersTest write their own files into a temporary program folder and read them back
 * through the helpers. Messages shown to the user land in the fixture's recorder, where their
 * text, caption and icon are compared. Tests that change the default locale or the code page
 * variable put them back, because both hold for the whole process. The last test covers the
 * answers given when no user is present.
 */
#include <QLocale>
#include <cmath>

#include "config_fixture.h"
#include "Checksums.h"
#include "CodePageText.h"
#include "FileAccess.h"
#include "Numbers.h"
#include "UiServices.h"

namespace {

// Takes int values so that bytes above 0x7F can be listed without a cast at each use; only the low
// 8 bits are kept.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values) bytes += static_cast<char>(value);
    return bytes;
}

TEST(SplitText, OneMorePartThanSeparators)
{
    struct Case {
        const char* text;
        const char* separator;
        QStringList parts;
    };
    // Empty parts are kept wherever they stand: "a|b|" has two separators and so three parts, and
    // empty text still gives one empty part. Blanks are not trimmed, and an empty separator
    // returns the text whole.
    const Case cases[] = {
        {"K31|USB|USB", "|", {"K31", "USB", "USB"}},
        {"K31", "|", {"K31"}},
        {"a|b|", "|", {"a", "b", ""}},
        {"", "|", {""}},
        {"||", "|", {"", "", ""}},
        {"a, b,,c", ",", {"a", " b", "", "c"}},
        {"x::y", "::", {"x", "y"}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitText(QString::fromLatin1(c.text), QString::fromLatin1(c.separator)), c.parts) << c.text;
}

TEST(HexText, BytesToHexAppends)
{
    // The leading ">" must survive, which shows that the helpers append and do not replace.
    QString out = QStringLiteral(">");
    BytesToHex(Bytes({0x1B, 0x1B, 0x08}), out);
    EXPECT_EQ(out, ">1B 1B 08 ");
    BytesToHex(Bytes({0x00, 0xFF, 0xA5}), 2, out);
    EXPECT_EQ(out, ">1B 1B 08 00 FF ");
    BytesToHex(Bytes({0x01}), 5, out);  // count beyond the array
    BytesToHex(Bytes({0x02}), -1, out);
    // A count of 5 for a one-byte array is cut to that byte, and a count of -1 adds nothing, so
    // the two calls together add just "01 ".
    EXPECT_EQ(out, ">1B 1B 08 00 FF 01 ");
    QString ansi;
    AnsiToHex(QByteArray("A\x7F"), ansi);
    EXPECT_EQ(ansi, "41 7F ");
}

TEST(HexText, HexToInt)
{
    // A character that is not a hex digit counts as 0 but still takes up a place: "1G" is 1 x 16 +
    // 0 = 16, and the minus sign in "-1" becomes a leading zero. Blanks around the digits do not
    // count: " 1a2 " is 256 + 160 + 2 = 418. Eight F digits stay positive because the result has
    // 64 bits.
    const std::pair<const char*, int64_t> cases[] = {
        {" 1a2 ", 418},
        {"FF", 255},
        {"0", 0},
        {"", 0},
        {"   ", 0},
        {"1G", 16},
        {"-1", 1},
        {"FFFFFFFF", 0xFFFFFFFFLL},
        {"10000", 65536},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(HexToInt(QString::fromLatin1(text)), value) << text;
    // HexToInt accepts "1a2" all the same, so lower-case letters are dealt with there and not in
    // this function.
    EXPECT_EQ(HexDigitValue(u'a'), 0);  // only upper-case digits count here
    EXPECT_EQ(HexDigitValue(u'F'), 15);
    EXPECT_EQ(HexDigitValue(u'9'), 9);
    EXPECT_EQ(HexDigitValue(u'g'), 0);
    HexToInt(QString(100, u'F'));  // wraps silently instead of overflowing
}

TEST(ByteText, BytesToTextStopsAtTheFirstControlOrBlank)
{
    struct Case {
        QByteArray bytes;
        const char* text;
    };
    // The text ends before the first byte of 0x20 or below, while 0x7F is kept. The first row
    // gives its length of 8 explicitly, because the array would otherwise end at the zero byte and
    // the test would not see the cut.
    const Case cases[] = {
        {QByteArray("V1.0\0xyz", 8), "V1.0"},
        {QByteArray("ab cd"), "ab"},
        {QByteArray("\x20xyz"), ""},
        {QByteArray("abc"), "abc"},
        {QByteArray(), ""},
        {QByteArray("\x21\x7F"), "!\x7F"},
    };
    for (const Case& c : cases) {
        // The prefix has to stay even for empty input, since the text is appended.
        QString out = QStringLiteral("pre:");
        BytesToText(c.bytes, out);
        EXPECT_EQ(out, QStringLiteral("pre:") + QString::fromLatin1(c.text)) << c.text;
    }
    QString high;
    // Bytes above 0x7F become the characters with the same number, with no code page involved.
    BytesToText(Bytes({0xE9, 0xFF}), high);
    EXPECT_EQ(high, QString::fromUtf16(u"\u00E9\u00FF"));
}

TEST(ByteText, BytesRangeToText)
{
    const QByteArray five("ABCDE");
    struct Case {
        int start;
        int count;
        const char* text;
    };
    // A range that does not fit gives empty text and is not shortened: 2 + 4 = 6 is beyond the 5
    // bytes, so not even "CDE" comes back. In the last row start plus count would overflow a
    // 32-bit int, so a bounds check that simply adds them would not hold.
    const Case cases[] = {
        {2, 4, ""},
        {2, 3, "CDE"},
        {0, 5, "ABCDE"},
        {1, 2, "BC"},
        {-1, 2, ""},
        {5, 0, ""},
        {6, 0, ""},
        {0, -1, ""},
        {2147483600, 100, ""},
    };
    for (const Case& c : cases) {
        // Unlike BytesToText this helper replaces the target, so "old" must be gone even when the
        // range is refused.
        QString out = QStringLiteral("old");
        BytesRangeToText(five, c.start, c.count, out);
        EXPECT_EQ(out, QString::fromLatin1(c.text)) << c.start << "," << c.count;
    }
}

TEST(ByteText, TextToBytesTakesTheLowByte)
{
    QByteArray destination("keep");
    // Empty input is answered with false and leaves the destination as it was.
    EXPECT_FALSE(TextToBytes(QString(), destination));
    EXPECT_EQ(destination, "keep");
    EXPECT_TRUE(TextToBytes(QString::fromUtf16(u"A\u00E9\u4E2D"), destination));
    // Characters beyond 8 bits lose their upper part without any sign: U+4E2D becomes 0x2D.
    // TextToCodePage is the function for real conversion.
    EXPECT_EQ(destination, Bytes({0x41, 0xE9, 0x2D}));
}

TEST(ByteText, CodePageConversions)
{
    struct Case {
        const char16_t* text;
        int codePage;
        QByteArray bytes;
    };
    // The same two Chinese characters give different bytes in 936 and 950, so the number passed in
    // has to be the one that is used. 65001 is UTF-8 and 28591 is Latin-1.
    const Case cases[] = {
        {u"\u4E2D\u6587", 936, Bytes({0xD6, 0xD0, 0xCE, 0xC4})},
        {u"\u4E2D\u6587", 950, Bytes({0xA4, 0xA4, 0xA4, 0xE5})},
        {u"\u65E5\u672C", 932, Bytes({0x93, 0xFA, 0x96, 0x7B})},
        {u"caf\u00E9", 1252, Bytes({'c', 'a', 'f', 0xE9})},
        {u"\u20AC", 1252, Bytes({0x80})},
        {u"\u0416", 1251, Bytes({0xC6})},
        {u"\u00E9", 437, Bytes({0x82})},
        {u"a\u4E2Db", 1252, Bytes({'a', '?', 'b'})},  // the code page lacks the character
        {u"\U0001F600x", 936, Bytes({'?', 'x'})},     // a pair becomes one "?"
        {u"\u00E9", 65001, Bytes({0xC3, 0xA9})},
        {u"\u00E9", 28591, Bytes({0xE9})},
        {u"", 936, QByteArray()},
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(TextToCodePage(text, c.codePage), c.bytes) << c.codePage;
        // Rows with a "?" have lost a character and cannot be turned back; all others must survive
        // the round trip.
        if (!c.bytes.contains('?')) {
            EXPECT_EQ(CodePageToText(c.bytes, c.codePage), text) << c.codePage;
        }
    }
    // Long text in a multi-byte code page needs more room than the first guess.
    QString many(5000, QChar(0x4E2D));
    // U+4E2D takes 3 bytes in UTF-8, so 5000 characters give 15000 bytes.
    EXPECT_EQ(TextToCodePage(many, 65001).size(), 15000);
    // The surrogate pair is one character and must become a single 4-byte sequence, not two of 3
    // bytes.
    EXPECT_EQ(TextToCodePage(QString::fromUtf16(u"\U0001F600"), 65001).size(), 4);
    // Cut-off and invalid sequences decode to replacement characters, never a crash.
    EXPECT_EQ(CodePageToText(Bytes({'a', 0xD6}), 936), QString::fromUtf16(u"a\uFFFD"));
    // 0xC3 announces a second byte that never comes.
    EXPECT_EQ(CodePageToText(Bytes({0xC3}), 65001), QString::fromUtf16(u"\uFFFD"));
}

TEST(Checksums, Crc32ZeroAndSum16)
{
    EXPECT_EQ(Crc32Zero(QByteArray("123456789"), 0, 9), 0xD202D277u);
    EXPECT_EQ(Crc32Zero(QByteArray("abc"), 0, 3), 0x359A672Fu);
    // With no data the register is still 0, and the final inversion turns that into all ones. The
    // refused ranges below give the same value.
    EXPECT_EQ(Crc32Zero(QByteArray(), 0, 0), 0xFFFFFFFFu);
    // Skips the two leading characters and stops before the last two, so the result equals that of
    // the digits alone.
    EXPECT_EQ(Crc32Zero(QByteArray("xx123456789yy"), 2, 9), 0xD202D277u);
    // The register starts at 0, unlike the common CRC-32 (0xCBF43926 for "123456789").
    EXPECT_NE(Crc32Zero(QByteArray("123456789"), 0, 9), 0xCBF43926u);
    // Ranges outside the array are cut, never read.
    EXPECT_EQ(Crc32Zero(QByteArray("abc"), 0, 100), 0x359A672Fu);
    // Positions -5 to -3 lie wholly before the array, so nothing is left to sum; the start is not
    // moved up to 0.
    EXPECT_EQ(Crc32Zero(QByteArray("abc"), -5, 3), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32Zero(QByteArray("abc"), 3, 1), 0xFFFFFFFFu);

    // 97 + 98 + 99 = 294, which is 0x0126.
    EXPECT_EQ(Sum16(QByteArray("abc"), 3), 0x0126);
    EXPECT_EQ(Sum16(QByteArray(256, '\xFF'), 256), 0xFF00);
    // 300 x 255 = 76500 no longer fits into 16 bits, so the sum wraps to 76500 - 65536 = 10964.
    EXPECT_EQ(Sum16(QByteArray(300, '\xFF'), 300), (300 * 255) & 0xFFFF);
    EXPECT_EQ(Sum16(QByteArray("abc"), 2), 'a' + 'b');
    // A count beyond the array is cut to its length, and a negative one sums nothing.
    EXPECT_EQ(Sum16(QByteArray("abc"), 99), 0x0126);
    EXPECT_EQ(Sum16(QByteArray("abc"), -1), 0);
}

TEST(Numbers, RoundDecimals)
{
    // Halves go away from zero, for negative values too. 1.005 is stored slightly below its
    // written value, so simply scaling by 100 and rounding would give 1.00 where 1.01 is expected.
    // Negative places count as 0: 7.6 becomes 8, not 10.
    const std::tuple<int, double, double> cases[] = {
        {2, 6.4516, 6.45},
        {2, 1.005, 1.01},
        {2, -1.005, -1.01},
        {0, 2.5, 3.0},
        {1, 0.05, 0.1},
        {2, 3.0, 3.0},
        {3, 1.23449, 1.234},
        {-1, 7.6, 8.0},
        {2, 2.54, 2.54},
    };
    for (const auto& [places, value, rounded] : cases)
        EXPECT_DOUBLE_EQ(RoundDecimals(places, value), rounded) << places << " " << value;
    // NaN compares unequal even to itself, so it cannot stand in the table.
    EXPECT_TRUE(std::isnan(RoundDecimals(2, std::nan(""))));
    // A value far beyond the range of a 64-bit integer must come back unchanged, so the rounding
    // cannot go through one.
    EXPECT_DOUBLE_EQ(RoundDecimals(2, 1e300), 1e300);
}

TEST(Numbers, FormatThousandsUsesTheUserLocale)
{
    // A default-constructed QLocale holds the current default, which is put back at the end
    // because it applies to the whole process.
    const QLocale saved;
    struct Case {
        QLocale::Language language;
        QLocale::Territory territory;
        const char* text;
        const char16_t* formatted;
    };
    // Only plain whole numbers are formatted. Text with a fraction, or with separators already in
    // it, gives an empty string. French groups digits with the narrow no-break space U+202F, not
    // with an ordinary blank.
    const Case cases[] = {
        {QLocale::English, QLocale::UnitedStates, "1234567", u"1,234,567"},
        {QLocale::English, QLocale::UnitedStates, "999", u"999"},
        {QLocale::English, QLocale::UnitedStates, "-1234", u"-1,234"},
        {QLocale::English, QLocale::UnitedStates, "0", u"0"},
        {QLocale::English, QLocale::UnitedStates, "abc", u""},
        {QLocale::English, QLocale::UnitedStates, "12.5", u""},
        {QLocale::English, QLocale::UnitedStates, "1,234", u""},
        {QLocale::German, QLocale::Germany, "1234567", u"1.234.567"},
        {QLocale::French, QLocale::France, "1234567", u"1\u202F234\u202F567"},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(c.language, c.territory));
        EXPECT_EQ(FormatThousands(QString::fromLatin1(c.text)), QString::fromUtf16(c.formatted)) << c.text;
    }
    QLocale::setDefault(saved);
}

// Adds nothing to the fixture; it only gives these tests a group name of their own.
class FileHelpersTest : public ConfigFixture {};

TEST_F(FileHelpersTest, ReadTextLinesSkipsBlankLines)
{
    // Mixes CR LF, a lone LF and a lone CR, each of which ends a line, and leaves the last line
    // open. Lines of blanks or tabs disappear, but the blanks around V58 are kept.
    WriteFile(QStringLiteral("list.txt"), "K31\r\n\r\n  \t \r\n V58 \nX63\rlast");
    EXPECT_EQ(ReadTextLines(FilesFolder() + QStringLiteral("list.txt")),
              QStringList({"K31", " V58 ", "X63", "last"}));
    EXPECT_TRUE(ReadTextLines(FilesFolder() + QStringLiteral("absent.txt")).isEmpty());
    EXPECT_TRUE(ReadTextLines(FilesFolder()).isEmpty());  // a folder reads as nothing

    // These four bytes are two characters in code page 936. They are not valid UTF-8, so the
    // variable set below decides how they are read.
    WriteFile(QStringLiteral("gbk.txt"), "\xD6\xD0\xCE\xC4\r\nK31\r\n");
    qputenv("TAGSMITH_ANSI_CODEPAGE", "936");  // a Chinese system
    EXPECT_EQ(ReadTextLines(FilesFolder() + QStringLiteral("gbk.txt")), QStringList({QString::fromUtf8("中文"), "K31"}));
    qunsetenv("TAGSMITH_ANSI_CODEPAGE");
    // The first three bytes are the UTF-8 byte order mark. It selects UTF-8 without the variable
    // and must not show up in the text.
    WriteFile(QStringLiteral("utf8.txt"), "\xEF\xBB\xBF\xE4\xB8\xAD\n");
    EXPECT_EQ(ReadTextLines(FilesFolder() + QStringLiteral("utf8.txt")), QStringList({QString::fromUtf8("中")}));
}

TEST_F(FileHelpersTest, ByteFiles)
{
    QByteArray content;
    // 7 is odd, so the low byte runs through all 256 values, among them zero, CR and LF. Text
    // handling anywhere on the way would change the content.
    for (int i = 0; i < 3000; ++i) content += static_cast<char>(i * 7);
    WriteFile(QStringLiteral("data.bin"), content);
    const QString path = FilesFolder() + QStringLiteral("data.bin");

    // Filled beforehand to show that a successful read clears an old error text.
    QString error = QStringLiteral("stale");
    EXPECT_EQ(ReadFileBytes(path, &error), content);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(FileSizeOf(path), 3000);
    QByteArray buffer(3000, '\0');
    EXPECT_EQ(ReadFileInto(path, buffer.data(), buffer.size()), 0);
    EXPECT_EQ(buffer, content);
    QByteArray small(10, '\0');
    EXPECT_EQ(ReadFileInto(path, small.data(), small.size()), 0);  // never beyond the buffer
    // A buffer smaller than the file is no error: it gets the first 10 bytes and the result is
    // still 0.
    EXPECT_EQ(small, content.left(10));

    const QString absent = FilesFolder() + QStringLiteral("absent.bin");
    // An empty result alone could also mean an empty file; the error text is what tells a failed
    // read apart.
    EXPECT_TRUE(ReadFileBytes(absent, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(FileSizeOf(absent), -1);
    EXPECT_EQ(ReadFileInto(absent, buffer.data(), buffer.size()), -1);
}

TEST_F(FileHelpersTest, CheckFileName)
{
    // The %d is replaced by the limit, so the expected message below says 32.
    WriteFile(LanguageFileName,
              "[1033]\n_Err_FileNameLength=The name is longer than %d characters\n"
              "msgASCIIFileName=Use ASCII characters without blanks\n");
    SetLanguageSection(QStringLiteral("1033"));
    const QString tooLong = QStringLiteral("The name is longer than 32 characters");
    const QString ascii = QStringLiteral("Use ASCII characters without blanks");
    // 32 characters are still allowed and 33 are not. The row with 30 letters plus " b" is exactly
    // 32 long, so it passes the length check and fails on the blank alone. An empty name is
    // accepted here.
    const std::pair<QString, QString> cases[] = {
        {QString(33, u'a'), tooLong},
        {QString(32, u'a'), QString()},
        {QString(30, u'a') + QStringLiteral(" b"), ascii},
        {QStringLiteral("my file.bmp"), ascii},
        {QString::fromUtf8("中文.bmp"), ascii},
        {QString::fromUtf8("café.bmp"), QString()},  // é is within 8 bits
        {QString(40, u' '), tooLong},                // length is checked first
        {QString(), QString()},
        // The name goes between the double quotes of a key request, which has no escapes: a
        // quote would end it early and a control character would end or garble the line.
        {QStringLiteral("A\"B.GRF"), ascii},
        {QStringLiteral("\""), ascii},
        {QStringLiteral("LOGO.GRF\r\n"), ascii},
        {QStringLiteral("A\tB.GRF"), ascii},
        {QString(QStringLiteral("A")) + QChar(0) + QStringLiteral("B.GRF"), ascii},
        {QStringLiteral("A\x7F.GRF"), ascii},
        {QString(QStringLiteral("A")) + QChar(0x85) + QStringLiteral("B.GRF"), ascii},  // C1 next line
        {QStringLiteral("it's_(1)\\[2]&#.GRF"), QString()},                             // other ASCII marks stay
    };
    for (const auto& [name, message] : cases) EXPECT_EQ(CheckFileName(name), message) << name.toStdString();
}

TEST_F(FileHelpersTest, ImageWidthFits)
{
    WriteFile(LanguageFileName,
              "[1033]\n_Err_FileNotExist=No file\n_E_ITW=Too wide\n_Err_ImageToBitmap=Not a picture\n"
              "_MSG_Title_Error=Error\n");
    SetLanguageSection(QStringLiteral("1033"));

    // The width stands at byte 18, after the 14-byte file header and the 4-byte header size,
    // lowest byte first: 0x60 + 3 x 256 = 864.
    QByteArray bmp = "BM" + QByteArray(12, '\0') + Bytes({40, 0, 0, 0, 0x60, 0x03, 0, 0, 1, 0, 0, 0}) +
                     QByteArray(16, '\0');  // 864 dots wide
    WriteFile(QStringLiteral("scratch.bmp"), bmp);
    // The explicit length of 16 keeps the zero bytes inside the literal. The width follows
    // directly, highest byte first: 0x04E0 = 1248.
    QByteArray png = QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + Bytes({0, 0, 0x04, 0xE0, 0, 0, 0, 1}) +
                     QByteArray(5, '\0');  // 1248 dots wide
    WriteFile(QStringLiteral("wide.png"), png);
    // A short segment of length 4 stands before the frame header, so the reader has to step over
    // it by its length. In the frame header the height of 16 comes before the width 0x012C = 300,
    // and mixing them up would give 16.
    QByteArray jpeg = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0, 0, 0xFF, 0xC0, 0x00, 0x0B, 8, 0x00, 0x10,
                             0x01, 0x2C, 1, 1, 0x11, 0});  // 300 dots wide
    WriteFile(QStringLiteral("photo.jpg"), jpeg);
    // The width follows the 6-byte signature, lowest byte first: 0x0320 = 800.
    WriteFile(QStringLiteral("anim.gif"), QByteArray("GIF89a") + Bytes({0x20, 0x03, 1, 0}));  // 800 wide
    // Has the right signature but ends before the width, so it must be reported as unreadable.
    WriteFile(QStringLiteral("junk.bmp"), "BMxx");

    const QString files = FilesFolder();
    EXPECT_EQ(ImageFileWidth(files + QStringLiteral("scratch.bmp")), 864);
    EXPECT_EQ(ImageFileWidth(files + QStringLiteral("wide.png")), 1248);
    EXPECT_EQ(ImageFileWidth(files + QStringLiteral("photo.jpg")), 300);
    EXPECT_EQ(ImageFileWidth(files + QStringLiteral("anim.gif")), 800);
    EXPECT_EQ(ImageFileWidth(files + QStringLiteral("junk.bmp")), -1);

    struct Case {
        const char* file;
        int maximum;
        bool fits;
        const char* message;
    };
    // The limit itself still fits: 864 dots pass at 864 and fail at 863. A missing file and an
    // unreadable one each have their own message, different from the one for too wide.
    const Case cases[] = {
        {"scratch.bmp", 864, true, nullptr},
        {"scratch.bmp", 863, false, "Too wide"},
        {"wide.png", 1248, true, nullptr},
        {"wide.png", 864, false, "Too wide"},
        {"absent.bmp", 864, false, "No file"},
        {"junk.bmp", 864, false, "Not a picture"},
    };
    for (const Case& c : cases) {
        // The recorder is shared by all rows, so it is emptied to make the count of one message
        // hold for each row.
        ui.messages.clear();
        EXPECT_EQ(ImageWidthFits(files + QString::fromLatin1(c.file), c.maximum), c.fits) << c.file;
        // A null message marks a row that must pass without showing anything.
        if (c.message) {
            ASSERT_EQ(ui.messages.size(), 1u) << c.file;
            EXPECT_EQ(ui.messages[0].text, QString::fromLatin1(c.message));
            EXPECT_EQ(ui.messages[0].caption, "Error");
            EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
        } else {
            EXPECT_TRUE(ui.messages.empty()) << c.file;
        }
    }
}

}  // namespace

// Where nobody can be asked, a question (always about something that cannot be undone) is
// answered No; plain messages are acknowledged. A test that plays a user who agrees says so.
TEST(UnattendedQuestions, AreAnsweredNo)
{
    StderrUiServices stderrUi;
    RecordingUiServices recorder;
    // The element type is written out because the two pointers have different types and could not
    // be deduced as one list.
    for (UiServices* ui : std::initializer_list<UiServices*>{&stderrUi, &recorder}) {
        EXPECT_EQ(ui->ShowMessage(QStringLiteral("Reset?"), QStringLiteral("Warning"), MessageIcon::Question, MessageButtons::OkCancel),
                  MessageAnswer::Cancel);
        EXPECT_EQ(ui->ShowMessage(QStringLiteral("Delete?"), QStringLiteral("Warning"), MessageIcon::Question, MessageButtons::YesNo),
                  MessageAnswer::No);
        EXPECT_EQ(ui->ShowMessage(QStringLiteral("Done"), QStringLiteral("Message"), MessageIcon::Information, MessageButtons::Ok),
                  MessageAnswer::Ok);
    }
    // Turns the default for questions from No or Cancel into Yes or Ok, as if a user had agreed.
    recorder.agreeToQuestions = true;
    EXPECT_EQ(recorder.ShowMessage(QStringLiteral("Reset?"), {}, MessageIcon::Question, MessageButtons::OkCancel), MessageAnswer::Ok);
    EXPECT_EQ(recorder.ShowMessage(QStringLiteral("Delete?"), {}, MessageIcon::Question, MessageButtons::YesNo), MessageAnswer::Yes);
    // A scripted answer comes first either way.
    recorder.answers = {MessageAnswer::Cancel};
    // The agreeing user is still switched on, so Cancel can only come from the scripted answer.
    EXPECT_EQ(recorder.ShowMessage(QStringLiteral("Reset?"), {}, MessageIcon::Question, MessageButtons::OkCancel), MessageAnswer::Cancel);
}
