// The company printer list and the other text files beside the program: every encoding a
// Windows editor saves reads the same, and ANSI files follow the system's code page whatever
// the interface language.
#include <QStringEncoder>

#include "TextFileEncoding.h"
#include "config_fixture.h"
#include "CodePageText.h"
#include "StartupConfiguration.h"

namespace {

class TextFilesTest : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        for (const char* name : LocaleVariables) saved_.append(qgetenv(name));
        qunsetenv("LC_ALL");
        qunsetenv("LC_CTYPE");
        WriteFile(LanguageFileName, "[LanguageCollect]\nList=1033,2052\nDefaultLanguageID=1033\n[1033]\n");
    }
    void TearDown() override
    {
        for (int i = 0; i < 3; ++i) {
            if (saved_[i].isNull())
                qunsetenv(LocaleVariables[i]);
            else
                qputenv(LocaleVariables[i], saved_[i]);
        }
        ConfigFixture::TearDown();
    }
    static constexpr const char* LocaleVariables[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
    QList<QByteArray> saved_;
};

TEST_F(TextFilesTest, CompanyListReadsInEveryEncodingWhateverTheInterfaceLanguage)
{
    const QStringList types{QString::fromUtf8("标签机"), QStringLiteral("K31"), QString::fromUtf8("Größe")};
    const QString text = types.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n");
    auto utf16 = [&](QStringConverter::Encoding encoding) { return QByteArray(QStringEncoder(encoding)(text)); };
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* locale;
        QStringList expected;
    };
    const Case cases[] = {
        {"UTF-16LE with BOM", "\xFF\xFE" + utf16(QStringConverter::Utf16LE), "en_US.UTF-8", types},
        {"UTF-16BE with BOM", "\xFE\xFF" + utf16(QStringConverter::Utf16BE), "en_US.UTF-8", types},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + text.toUtf8(), "en_US.UTF-8", types},
        {"UTF-8 without BOM", text.toUtf8(), "ru_RU.UTF-8", types},
        // GB18030 holds every character of the list; plain GBK lacks none of the first two.
        {"ANSI on a Chinese system", TextToCodePage(types.mid(0, 2).join("\r\n"), 936), "zh_CN.UTF-8", types.mid(0, 2)},
        {"ANSI on a Western system", TextToCodePage(types.mid(1).join("\r\n"), 1252), "de_DE.UTF-8", types.mid(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("LANG", c.locale);
        WriteFile(CompanyPrinterListFileName, c.bytes);
        // The English interface on any system: the file's encoding decides, not the language.
        LoadConfiguration(QStringLiteral("1033"));
        EXPECT_EQ(CurrentConfiguration()->companyPrinterTypes, c.expected);
        ResetConfigurationState();
        SetProgramFolder(home.path());
    }
}

TEST(TextFileEncodingTest, DetectionAndEncodingOfEachForm)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        TextFileEncoding encoding;
    };
    const Case cases[] = {
        {"empty", "", TextFileEncoding::Ansi},
        {"plain ASCII", "K31|USB|USB\r\n", TextFileEncoding::Ansi},
        {"UTF-8 text", "\xE6\xA0\x87|USB", TextFileEncoding::Utf8},
        {"UTF-8 BOM", "\xEF\xBB\xBFK31", TextFileEncoding::Utf8Bom},
        {"UTF-16LE BOM", QByteArray("\xFF\xFEK\0", 4), TextFileEncoding::Utf16LeBom},
        {"UTF-16BE BOM", QByteArray("\xFE\xFF\0K", 4), TextFileEncoding::Utf16BeBom},
        {"GBK bytes", "\xB1\xEA\xC7\xA9", TextFileEncoding::Ansi},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectTextFileEncoding(c.bytes), c.encoding) << c.name;
        // What is decoded goes back to the same bytes in the same form.
        const QString text = DecodeTextFile(c.bytes, 936);
        EXPECT_EQ(EncodeTextFileKeepingEverything(text, c.encoding, 936), c.bytes) << c.name;
    }
    // A character the code page lacks: the file goes over to UTF-8 with BOM, nothing becomes "?".
    QByteArray piece;
    EXPECT_FALSE(EncodeTextPiece(QString::fromUtf8("标?"), TextFileEncoding::Ansi, 1252, piece));
    EXPECT_EQ(EncodeTextFileKeepingEverything(QString::fromUtf8("标?"), TextFileEncoding::Ansi, 1252),
              QByteArray("\xEF\xBB\xBF\xE6\xA0\x87?"));
    EXPECT_TRUE(EncodeTextPiece(QStringLiteral("a?"), TextFileEncoding::Ansi, 1252, piece));
    EXPECT_EQ(piece, "a?");
}

}  // namespace
