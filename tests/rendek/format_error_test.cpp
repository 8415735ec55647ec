// Texts of result codes: languages, encodings, buffer limits.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "rendek.h"

namespace {

// GBK bytes written out by hand, independent of any converter.
const std::string kNotOpenGbk =
    "IO\xB4\xED\xCE\xF3\xA3\xBA\xB6\xCB\xBF\xDA\xCE\xB4\xB4\xF2\xBF\xAA\xA1\xA3\x0A"
    "\xC7\xEB\xCF\xC8\xB4\xF2\xBF\xAA\xB6\xCB\xBF\xDA\xA3\xA1";
const std::string kUnknownGbk = "\xCE\xB4\xD6\xAA\xB4\xED\xCE\xF3!";
const std::string kNotOpenEnglish = "IO port not open.\nPlease open the IO port.";

// The buffer is filled with '#' first, so the returned text ends at a terminator the call wrote
// and not at a zero that happened to be in memory. The check is an EXPECT because the ASSERT
// macros cannot be used in a function that returns a value.
std::string FormatA(int32_t code, int32_t language, int32_t* result = nullptr)
{
    char buffer[512];
    std::memset(buffer, '#', sizeof buffer);
    const int32_t r = PrtFormatErrorA(code, language, buffer, 0, sizeof buffer);
    if (result != nullptr) *result = r;
    EXPECT_EQ(r, 0) << code;
    return std::string(buffer);
}

std::u16string FormatW(int32_t code, int32_t language)
{
    char16_t buffer[256];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The size argument counts bytes, not characters: the 256 units are passed as 512.
    EXPECT_EQ(PrtFormatErrorW(code, language, buffer, 0, sizeof buffer), 0) << code;
    return std::u16string(buffer);
}

// Sets the locale variables for one test and puts them back afterwards.
class LocaleGuard {
public:
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are removed before LANG is set.
    // Each old value is copied into a string, because the pointer from getenv may become invalid
    // once the environment changes. A variable that was not set is kept as nullopt, which differs
    // from one set to an empty text.
    explicit LocaleGuard(const char* locale)
    {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
            ::unsetenv(name);
        }
        ::setenv("LANG", locale, 1);
    }
    // Variables that did not exist before are removed again instead of being set to an empty text.
    ~LocaleGuard()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(RendekFormatError, LanguageChoosesTheTable)
{
    EXPECT_EQ(FormatA(-309, 4), kNotOpenGbk);
    EXPECT_EQ(FormatA(-309, 9), kNotOpenEnglish);
    // 1033 is 0x409, and its low ten bits give 9, so the full language id must lead to the same
    // table as the bare 9.
    EXPECT_EQ(FormatA(-309, 1033), kNotOpenEnglish);
    EXPECT_EQ(FormatA(0, 9), "The operation completed successfully.");
    EXPECT_EQ(FormatA(-1110, 9), "LIBUSB error:  Operate interrupted.Please try again.");
}

TEST(RendekFormatError, LanguageZeroFollowsTheLocale)
{
    {
        // The braces end each guard before the next begins, so the second one saves the restored
        // environment and not the Chinese setting.
        LocaleGuard chinese("zh_CN.UTF-8");
        EXPECT_EQ(FormatA(-309, 0), kNotOpenGbk);
    }
    {
        LocaleGuard english("en_US.UTF-8");
        EXPECT_EQ(FormatA(-309, 0), kNotOpenEnglish);
    }
}

TEST(RendekFormatError, CodesOutsideTheTable)
{
    // INT32_MIN is the edge case here: its negation does not fit in 32 bits, so a lookup by the
    // negated code would overflow.
    for (int32_t code : {-5, -12, -99, -303, -1113, -2000, INT32_MIN}) {
        EXPECT_EQ(FormatA(code, 9), "Printer Unknown Error!") << code;
        EXPECT_EQ(FormatA(code, 4), kUnknownGbk) << code;
    }
}

TEST(RendekFormatError, PositiveCodesAreSystemErrors)
{
    // The C library's own text for the errno value, whatever the language.
    EXPECT_EQ(FormatA(ENOENT, 4), std::string(std::strerror(ENOENT)));
    EXPECT_EQ(FormatW(ECONNREFUSED, 9),
              [] {
                  // The text is widened byte by byte, which is right only as long as it is ASCII.
                  const std::string text = std::strerror(ECONNREFUSED);
                  return std::u16string(text.begin(), text.end());
              }());
}

TEST(RendekFormatError, TextGoesAtTheOffset)
{
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    // The text has 17 characters, so it fills bytes 5 to 21 and the zeros run from byte 22 to 63.
    ASSERT_EQ(PrtFormatErrorA(-100, 9, buffer, 5, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer, 5), "#####");
    EXPECT_STREQ(buffer + 5, "ZEMO print error.");
    // Everything after the text up to the end is zeroed.
    for (size_t i = 5 + 17; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0) << i;
}

TEST(RendekFormatError, TooSmallBufferIsZeroedAndRefused)
{
    // The text fits, its terminator does not.
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    // The text has 42 characters, so the size is 45: bytes 3 to 44 would hold the text alone and
    // leave nothing for the terminator.
    const int32_t size = 3 + static_cast<int32_t>(kNotOpenEnglish.size());
    EXPECT_EQ(PrtFormatErrorA(-309, 9, buffer, 3, size), -2);
    EXPECT_EQ(std::string(buffer, 3), "###");
    for (int32_t i = 3; i < size; ++i) ASSERT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(buffer[size], '#');  // nothing beyond the given size is touched

    char16_t wide[16];
    std::fill(std::begin(wide), std::end(wide), u'#');
    // 20 bytes are 10 units, while the text needs 19 and a terminator. All ten are zeroed and the
    // eleventh must keep its '#'.
    EXPECT_EQ(PrtFormatErrorW(-309, 4, wide, 0, 20), -2);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(wide[i], 0) << i;
    EXPECT_EQ(wide[10], u'#');
}

TEST(RendekFormatError, WideTexts)
{
    EXPECT_EQ(FormatW(-309, 4), u"IO错误：端口未打开。\n请先打开端口！");
    EXPECT_EQ(FormatW(-332, 4), u"IO错误：读取数据超时。\n请重新读取！");
    EXPECT_EQ(FormatW(-309, 9), u"IO port not open.\nPlease open the IO port.");
    EXPECT_EQ(FormatW(-7777, 4), u"未知错误!");

    // Offset counts bytes; the text may even start at an odd byte.
    unsigned char bytes[128];
    std::memset(bytes, 0xEE, sizeof bytes);
    ASSERT_EQ(PrtFormatErrorW(-100, 9, reinterpret_cast<char16_t*>(bytes), 3, sizeof bytes), 0);
    EXPECT_EQ(bytes[2], 0xEE);
    const std::u16string expected = u"ZEMO print error.";
    std::u16string written(expected.size(), u'\0');
    // The text begins at an odd address, so it is copied out with memcpy; reading char16_t values
    // there directly would be misaligned.
    std::memcpy(written.data(), bytes + 3, expected.size() * 2);
    EXPECT_EQ(written, expected);
}

TEST(RendekFormatError, LibusbTextsKeepTheFullWidthColon)
{
    EXPECT_EQ(FormatW(-1103, 9), u"LIBUSB：IO Access Error. Please confirm have assigned access right.");
    EXPECT_EQ(FormatW(-1104, 9), u"LIBUSB：No IO Device. Please confirm the deviced has connected.");
    // Even in the English table the narrow text carries the colon as two bytes, while the text for
    // -1101 has a plain ASCII colon and a space.
    EXPECT_EQ(FormatA(-1103, 9),
              "LIBUSB\xA3\xBAIO Access Error. Please confirm have assigned access right.");
    EXPECT_EQ(FormatA(-1101, 9), "LIBUSB: IO error. Please check IO settings.");
}

TEST(RendekFormatError, BadArguments)
{
    char buffer[8];
    EXPECT_EQ(PrtFormatErrorA(-309, 9, nullptr, 0, 8), -1);
    // An offset beyond the size is a parameter error, but an offset equal to it is accepted and
    // fails only for lack of room, as the last check shows.
    EXPECT_EQ(PrtFormatErrorA(-309, 9, buffer, 9, 8), -1);
    EXPECT_EQ(PrtFormatErrorA(-309, 9, buffer, -1, 8), -1);
    EXPECT_EQ(PrtFormatErrorA(-309, 9, buffer, 0, -8), -1);
    EXPECT_EQ(PrtFormatErrorW(-309, 9, nullptr, 0, 8), -1);
    // An empty area has no room for even the terminator.
    EXPECT_EQ(PrtFormatErrorA(-309, 9, buffer, 8, 8), -2);
}

}  // namespace
