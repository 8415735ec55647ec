/*
 * Checks how INI values are looked up and decoded by writing small files into a temporary program
 * folder and reading single values back through ReadIniValue, LangText or IniFile::ReadFromBytes.
 * The fixture sets up the folder, and its Write and Read share the default name test.ini, so one
 * test often replaces a file it has just read. That makes the tests depend on the reader noticing
 * changes as well as on its parsing. The code page for files that are not UTF-8 comes from
 * TAGSMITH_ANSI_CODEPAGE, which has to be set before the read it should affect.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "IniFile.h"
#include "TestState.h"
#include "IniTexts.h"
#include "CodePageText.h"
#include "mdlGlobal.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("files")));
        // A code page set outside, or left by a test that stopped early, would change how bytes
        // that are not UTF-8 are decoded.
        qunsetenv("TAGSMITH_ANSI_CODEPAGE");
        ResetTestState();
        SetProgramFolder(home.path());
    }
    void TearDown() override { ResetTestState(); }
    // Replaces the whole file. A failed ASSERT here only leaves this helper, so the calling test
    // goes on and its next read shows the consequence.
    void Write(const QByteArray& content, const QString& name = QStringLiteral("test.ini"))
    {
        QFile file(FilesFolder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // Section and key are taken as UTF-8, so the table can spell non-ASCII names as bytes whatever
    // code page is set.
    QString Read(const char* section, const char* key)
    {
        return ReadIniValue(QStringLiteral("test.ini"), QString::fromUtf8(section), QString::fromUtf8(key));
    }
    QTemporaryDir home;
};

// One file and one lookup in it. An empty expected text stands for "not found" as well as for an
// empty value, since the reader returns the same for both.
struct ValueCase {
    const char* name;
    // Built from a plain literal, this ends at the first NUL; the case with a NUL inside therefore
    // passes its length, 10 bytes, itself.
    QByteArray content;
    const char* section;
    const char* key;
    QString expected;
};

TEST_F(IniFileTest, ProfileStringSemantics)
{
    // Two groups are easy to break. Case folding must touch letters only: setting bit 0x20 blindly
    // would turn @ (0x40) into ` (0x60) and [ (0x5B) into {, so the key a`z{ would wrongly find
    // A@Z[. And the search stays in the first section of a name: with j in [S] and k in a later
    // [s], asking for k gives nothing.
    const ValueCase cases[] = {
        {"plain", "[S]\nk=v\n", "S", "k", "v"},
        {"section case", "[ParameterSet]\nGDS=,A,\n", "parameterset", "GDS", ",A,"},
        {"key case", "[S]\nFormMain_Caption=x\n", "S", "formmain_caption", "x"},
        {"only letters fold", "[S]\nA@Z[=v\n", "S", "a@z[", "v"},
        {"the letters' neighbours stay", "[S]\nA@Z[=v\n", "S", "a`z{", ""},
        {"non-ASCII key case", "[S]\n\xC3\x84rger=v\n", "S", "\xC3\xA4RGER", "v"},
        {"non-ASCII section case", "[\xC3\x9C]\nk=v\n", "\xC3\xBC", "k", "v"},
        {"blanks trimmed", "[S]\n  k  =  a b  \t\n", "S", "k", "a b"},
        {"no inline comment", "[S]\nk=1 ; not a comment\n", "S", "k", "1 ; not a comment"},
        {"second equals kept", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"quotes stripped", "[S]\nk=\" spaced \"\n", "S", "k", " spaced "},
        {"lone quote kept", "[S]\nk=\"open\n", "S", "k", "\"open"},
        {"first key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        {"first section wins", "[S]\nk=1\n[s]\nk=2\n", "S", "k", "1"},
        {"key of other section", "[A]\nk=1\n[B]\nj=2\n", "B", "k", ""},
        {"first section wins without the key", "[S]\nj=1\n[s]\nk=2\n", "S", "k", ""},
        {"key of the next section", "[A]\nk=1\n[B]\nk=2\n", "B", "k", "2"},
        {"last line a header", "[A]\nk=1\n[B]", "B", "k", ""},
        {"sections after CRLF", "[A]\r\nk=1\r\n[B]\r\nk=2\r\n", "B", "k", "2"},
        {"sections after lone CR", "[A]\rk=1\r[B]\rk=2", "B", "k", "2"},
        {"missing section", "[A]\nk=1\n", "B", "k", ""},
        {"missing key", "[A]\nk=1\n", "A", "j", ""},
        {"key before any section", "k=1\n[A]\n", "A", "k", ""},
        {"empty value", "[A]\nk=\n", "A", "k", ""},
        {"empty key name", "[A]\n=v\n", "A", "", ""},
        {"comment line", "[A]\n;k=1\nk=2\n", "A", "k", "2"},
        {"CRLF", "[A]\r\nk=v\r\nj=w\r\n", "A", "k", "v"},
        {"lone CR", "[A]\rk=v\rj=w", "A", "j", "w"},
        {"no final newline", "[A]\nk=v", "A", "k", "v"},
        {"UTF-8 BOM", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "v"},
        {"blank section name line", "[ A ]\nk=v\n", "A", "k", "v"},
        {"unclosed section header", "[A\nk=v\n", "A", "k", "v"},
        {"UTF-8 text", "[2052]\n_Close=\xE5\x85\xB3\xE9\x97\xAD\n", "2052", "_Close", QString::fromUtf8("关闭")},
        {"NUL byte inside", QByteArray("[A]\nk=a\0b\n", 10), "A", "k", QString::fromUtf16(u"a\u0000b", 3)},
    };
    for (const ValueCase& c : cases) {
        Write(c.content);
        EXPECT_EQ(Read(c.section, c.key), c.expected) << c.name;
    }
}

TEST_F(IniFileTest, LongValuesAreCutAt2047Characters)
{
    QByteArray value(3000, 'x');
    // Index 2046 is the 2047th character, the last one kept, so finding E at the end shows that
    // the cut is neither early nor late.
    value[2046] = 'E';
    Write("[A]\nk=" + value + "\nj=after\n");
    QString read = Read("A", "k");
    EXPECT_EQ(read.size(), 2047);
    EXPECT_EQ(read.back(), u'E');
    // The 953 characters cut off are dropped with their line, and the line after it is still
    // parsed.
    EXPECT_EQ(Read("A", "j"), "after");

    // A multi-byte character is counted as one character, and a pair is never split.
    QByteArray chinese;
    // 2100 characters of three bytes each: a limit counted in bytes would leave only about 682 of
    // them.
    for (int i = 0; i < 2100; ++i) chinese += "\xE4\xB8\xAD";
    Write("[A]\nk=" + chinese + "\n");
    EXPECT_EQ(Read("A", "k").size(), 2047);
    // The emoji takes two UTF-16 units, at 2046 and 2047. A cut at 2047 would keep only its first
    // half, so the whole pair goes and 2046 characters remain.
    QByteArray emoji = QByteArray(2046, 'a') + "\xF0\x9F\x98\x80" + "tail";
    Write("[A]\nk=" + emoji + "\n");
    QString cut = Read("A", "k");
    EXPECT_EQ(cut.size(), 2046);
    EXPECT_FALSE(cut.back().isHighSurrogate());
}

TEST_F(IniFileTest, VeryLongLinesAndGarbageNeverCrash)
{
    Write("[A]\nk=" + QByteArray(2 * 1024 * 1024, 'y') + "\nj=2\n");
    EXPECT_EQ(Read("A", "k").size(), 2047);
    EXPECT_EQ(Read("A", "j"), "2");

    QByteArray garbage;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The top byte is
    // taken because the low bits of such a generator repeat after short periods.
    uint32_t state = 12345;
    for (int i = 0; i < 100000; ++i) {
        state = state * 1103515245u + 12345u;
        garbage += static_cast<char>(state >> 24);
    }
    // The line break ends whatever line the garbage left open, so [A] starts a line of its own.
    Write(garbage + "\n[A]\nk=v\n");
    EXPECT_EQ(Read("A", "k"), "v");
    Write(QByteArray(5000, '['));
    EXPECT_EQ(Read("A", "k"), "");
}

TEST_F(IniFileTest, MissingOrUnreadableFileReadsEmpty)
{
    EXPECT_EQ(ReadIniValue(QStringLiteral("absent.ini"), QStringLiteral("A"), QStringLiteral("k")), "");
    EXPECT_EQ(ReadIniValue(QString(), QStringLiteral("A"), QStringLiteral("k")), "");
    // A folder with the file's name exists but cannot be read as a file.
    ASSERT_TRUE(QDir(FilesFolder()).mkdir(QStringLiteral("folder.ini")));
    EXPECT_EQ(ReadIniValue(QStringLiteral("folder.ini"), QStringLiteral("A"), QStringLiteral("k")), "");
}

TEST_F(IniFileTest, EditIsSeenByTheNextRead)
{
    Write("[A]\nk=1\n");
    EXPECT_EQ(Read("A", "k"), "1");
    Write("[A]\nk=2\n");  // same size, probably the same timestamp tick
    EXPECT_EQ(Read("A", "k"), "2");
    Write("[A]\nk=three\n");
    EXPECT_EQ(Read("A", "k"), "three");
    // Cached content must not outlive its file.
    QFile::remove(FilesFolder() + QStringLiteral("test.ini"));
    EXPECT_EQ(Read("A", "k"), "");
}

TEST_F(IniFileTest, ASettledFileRewrittenWithTheSameSizeIsReadAgain)
{
    // A settled file is served from the cache; a copy put in its place keeps an old time of
    // its own and the same size, and must still be seen.
    const QString path = FilesFolder() + QStringLiteral("test.ini");
    // Opened with ReadWrite because WriteOnly alone would empty the file. Writing sets the current
    // time, so this has to follow each Write.
    auto setTime = [&](const QDateTime& time) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    Write("[A]\nk=1\n");
    setTime(hourAgo);
    EXPECT_EQ(Read("A", "k"), "1");
    EXPECT_EQ(Read("A", "k"), "1");
    Write("[A]\nk=2\n");
    // The size is equal and the time only one millisecond later, so comparing sizes or whole
    // seconds could miss the change.
    setTime(hourAgo.addMSecs(1));
    EXPECT_EQ(Read("A", "k"), "2");
}

TEST_F(IniFileTest, FileNotInUtf8IsReadInTheAnsiCodePage)
{
    // "关闭" in GBK, as an older editor on a Chinese system saves the Chinese section.
    qputenv("TAGSMITH_ANSI_CODEPAGE", "936");
    // B9 cannot begin a UTF-8 character, so these bytes fail as UTF-8 and the code page decides.
    Write("[2052]\n_Close=\xB9\xD8\xB1\xD5\n", LanguageFileName);
    SetLanguageSection(QStringLiteral("2052"));
    EXPECT_EQ(LangText(QStringLiteral("_Close")), QString::fromUtf8("关闭"));

    // "Größe" in code page 1252 on a Western system.
    qputenv("TAGSMITH_ANSI_CODEPAGE", "1252");
    // The literal is split because a hex escape takes in all hex digits that follow: \xDFe would
    // be read as one escape.
    Write(
        "[1033]\nk=Gr\xF6\xDF"
        "e\n");
    SetLanguageSection(QStringLiteral("1033"));
    EXPECT_EQ(Read("1033", "k"), QString::fromUtf8("Größe"));
    qunsetenv("TAGSMITH_ANSI_CODEPAGE");
}

// The forms a Windows editor saves a file in, all holding the same Chinese and English texts.
TEST_F(IniFileTest, EveryEncodingAWindowsEditorSavesReadsTheSame)
{
    const QString text = QString::fromUtf8("; 说明\r\n[2052]\r\n_Close=关闭\r\n[1033]\r\n_Close=Close\r\n");
    // QStringEncoder writes no byte order mark by default, so the two mark bytes are put in front
    // by hand.
    auto utf16 = [&](QStringConverter::Encoding encoding, const char* mark) {
        QStringEncoder encoder(encoding);
        return QByteArray(mark, 2) + QByteArray(encoder(text));
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        // Set to 1252 for the Unicode forms, so that falling back to the code page by mistake
        // would garble the Chinese text and fail the case.
        const char* ansiCodePage;
    };
    const Case cases[] = {
        {"UTF-16LE with BOM", utf16(QStringConverter::Utf16LE, "\xFF\xFE"), "1252"},
        {"UTF-16BE with BOM", utf16(QStringConverter::Utf16BE, "\xFE\xFF"), "1252"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + text.toUtf8(), "1252"},
        {"UTF-8 without BOM", text.toUtf8(), "1252"},
        {"ANSI code page 936", TextToCodePage(text, 936), "936"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("TAGSMITH_ANSI_CODEPAGE", c.ansiCodePage);
        Write(c.bytes);
        EXPECT_EQ(Read("2052", "_Close"), QString::fromUtf8("关闭"));
        EXPECT_EQ(Read("1033", "_Close"), "Close");
        // The cases share one file name but not one code page, so each starts without the text
        // decoded for the last.
        IniFile::ClearCache();
    }
    qunsetenv("TAGSMITH_ANSI_CODEPAGE");
}

TEST(IniFileBytes, ReadFromBytesMatchesTheFileReader)
{
    EXPECT_EQ(IniFile::ReadFromBytes("[A]\nk = v \n", QStringLiteral("a"), QStringLiteral("K"), 1252), "v");
    EXPECT_EQ(IniFile::ReadFromBytes({}, QStringLiteral("a"), QStringLiteral("K"), 1252), "");
    // The literal ends at its NUL, which leaves the UTF-16 mark and a single byte, half a unit;
    // such a stump must read as empty.
    EXPECT_EQ(IniFile::ReadFromBytes("\xFF\xFE[\x00", QStringLiteral("a"), QStringLiteral("K"), 936), "");
}

}  // namespace
