// The system's ANSI code page and the conversions every printer library and the tool share.
#include <gtest/gtest.h>

#include <string>

#include "code_page_cases.h"
#include "printercore.h"

namespace {

using Environment = testpeers::LocaleEnvironment;

// Checks how printercore picks the ANSI code page and how it converts between UTF-16 and bytes,
// one table per question. The locale rows are applied through LocaleEnvironment, which first
// clears the variables it manages, so the settings of the machine running the tests do not leak
// in. The conversion tests pass the code page as an argument and so do not depend on the locale.
struct CodePageCase {
    const char* name;
    std::initializer_list<std::pair<const char*, const char*>> environment;
    int32_t codePage;
};

TEST(AnsiCodePage, FollowsTheSystemLocaleOrTheOneOverride)
{
    // The rows with a rejected override use zh_CN or ru_RU on purpose. Their pages, 936 and 1251,
    // differ from the default 1252, so the result shows that a bad override falls back to the
    // locale and not to the default.
    const CodePageCase cases[] = {
        {"nothing set", {}, 1252},
        {"zh_CN", {{"LANG", "zh_CN.UTF-8"}}, 936},
        {"zh_SG", {{"LANG", "zh_SG.GBK"}}, 936},
        {"zh_TW", {{"LANG", "zh_TW.UTF-8"}}, 950},
        {"zh_HK", {{"LANG", "zh_HK.UTF-8"}}, 950},
        {"zh_MO", {{"LANG", "zh_MO"}}, 950},
        {"ja_JP", {{"LANG", "ja_JP.eucJP"}}, 932},
        {"ru_RU", {{"LANG", "ru_RU.UTF-8"}}, 1251},
        {"en_US", {{"LANG", "en_US.UTF-8"}}, 1252},
        {"de_DE with modifier", {{"LANG", "de_DE.UTF-8@euro"}}, 1252},
        {"C", {{"LANG", "C.UTF-8"}}, 1252},
        {"POSIX", {{"LANG", "POSIX"}}, 1252},
        {"nonsense", {{"LANG", "xx_YY"}}, 1252},
        // The character set is LC_CTYPE's; the messages' language does not count.
        {"LC_CTYPE over LANG", {{"LANG", "en_US.UTF-8"}, {"LC_CTYPE", "zh_CN.UTF-8"}}, 936},
        {"LC_MESSAGES ignored", {{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, 1252},
        {"LC_ALL over all", {{"LC_ALL", "ja_JP.UTF-8"}, {"LC_CTYPE", "zh_CN.UTF-8"}, {"LANG", "ru_RU"}}, 932},
        {"override", {{"LANG", "en_US.UTF-8"}, {"TAGSMITH_ANSI_CODEPAGE", "936"}}, 936},
        {"override with blanks", {{"LANG", "zh_CN.UTF-8"}, {"TAGSMITH_ANSI_CODEPAGE", " 1250 "}}, 1250},
        {"override not a number", {{"LANG", "zh_CN.UTF-8"}, {"TAGSMITH_ANSI_CODEPAGE", "CP1250"}}, 936},
        {"override unknown code page", {{"LANG", "zh_CN.UTF-8"}, {"TAGSMITH_ANSI_CODEPAGE", "12345"}}, 936},
        {"override zero", {{"LANG", "ru_RU.UTF-8"}, {"TAGSMITH_ANSI_CODEPAGE", "0"}}, 1251},
        {"override empty", {{"LANG", "ru_RU.UTF-8"}, {"TAGSMITH_ANSI_CODEPAGE", ""}}, 1251},
        {"old library variable gone", {{"LANG", "en_US"}, {"PRINTER_ANSI_CODEPAGE", "CP936"}}, 1252},
    };
    for (const CodePageCase& c : cases) {
        // Lives for one pass of the loop and restores the variables at its end.
        // PRINTER_ANSI_CODEPAGE is not among the names it manages, so the loop unsets that one
        // itself to keep it out of later rows.
        Environment environment(c.environment);
        EXPECT_EQ(printercore::AnsiCodePage(), c.codePage) << c.name;
        ::unsetenv("PRINTER_ANSI_CODEPAGE");
    }
}

TEST(AnsiCodePage, LanguageIdentifiersFollowTheTable)
{
    // The first number is a language identifier, even where it looks like a code page: 1250 is not
    // in the table and gives 1252, as 0 and -1 do.
    const std::pair<int32_t, int32_t> cases[] = {
        {2052, 936},
        {4100, 936},
        {1028, 950},
        {3076, 950},
        {5124, 950},
        {1041, 932},
        {1049, 1251},
        {1033, 1252},
        {1031, 1252},
        {1250, 1252},
        {0, 1252},
        {-1, 1252},
    };
    for (const auto& [languageId, codePage] : cases)
        EXPECT_EQ(printercore::AnsiCodePageOfLanguage(languageId), codePage) << languageId;
}

struct FromCase {
    const char* name;
    std::u16string text;
    int32_t codePage;
    std::string bytes;
};

TEST(CodePageConversion, CharactersTheCodePageLacksBecomeAQuestionMark)
{
    const FromCase cases[] = {
        {"GBK", u"打印机", 936, "\xB4\xF2\xD3\xA1\xBB\xFA"},
        {"Chinese in 1252", u"打印机", 1252, "???"},
        {"mixed", u"A\u00C4\u4E2D.", 1252, "A\xC4?."},
        {"pair is one character", u"a\U0001F600b", 936, "a?b"},
        {"lone high surrogate", std::u16string(u"x") + char16_t(0xD800) + u"y", 1252, "x?y"},
        {"lone surrogate at the end", std::u16string(u"x") + char16_t(0xD800), 1252, "x?"},
        {"lone low surrogate", std::u16string(1, char16_t(0xDC00)), 950, "?"},
        {"Big5", u"\u4E2D", 950, "\xA4\xA4"},
        {"UTF-8 keeps everything", u"\u4E2D\U0001F600", 65001, "\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"Cyrillic", u"\u0416", 1251, "\xC6"},
        {"Cyrillic in 932", u"\u0416\u00E9", 932, "\x84\x47?"},
        {"empty", u"", 936, ""},
    };
    for (const FromCase& c : cases) {
        // Old content must be replaced, not appended to, and the empty row expects it to be gone
        // as well.
        std::string out = "stale";
        EXPECT_EQ(printercore::FromUtf16(c.text, c.codePage, out), printercore::kOk) << c.name;
        EXPECT_EQ(out, c.bytes) << c.name;
    }
    std::string out = "stale";
    // An unknown code page is an error, unlike a character that cannot be converted, and the
    // output is emptied so that no stale bytes remain.
    EXPECT_EQ(printercore::FromUtf16(u"a", 12345, out), printercore::kParameterError);
    EXPECT_EQ(out, "");
}

TEST(CodePageConversion, InvalidBytesBecomeReplacementCharacters)
{
    struct ToCase {
        const char* name;
        std::string bytes;
        int32_t codePage;
        std::u16string text;
    };
    // Bad input still returns kOk. In UTF-8 the cut-off E4 B8 gives one U+FFFD for each byte, two
    // in all. The literal with \x81 is split because the b after it would otherwise be read as a
    // further hex digit.
    const ToCase cases[] = {
        {"GBK", "\xB4\xF2\xD3\xA1\xBB\xFA", 936, u"打印机"},
        {"cut-off lead byte", "a\xD6", 936, u"a\uFFFD"},
        {"cut-off UTF-8", "\xE4\xB8", 65001, u"\uFFFD\uFFFD"},
        {"undefined in 1252",
         "a\x81"
         "b",
         1252, u"a\uFFFDb"},
        {"Latin", "\xC4", 1252, u"\u00C4"},
    };
    for (const ToCase& c : cases) {
        std::u16string out = u"stale";
        EXPECT_EQ(printercore::ToUtf16(c.bytes, c.codePage, out), printercore::kOk) << c.name;
        EXPECT_EQ(out, c.text) << c.name;
    }
}

}  // namespace
