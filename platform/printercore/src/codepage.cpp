// The system's "ANSI" code page: one rule for the tool, the key protocols and the printer
// libraries. On Windows it belongs to the system locale, never to a program's interface
// language, so a Chinese system running an English interface still writes GBK.
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <string>
#include <unicode/uloc.h>

#include "printercore.h"

namespace printercore {

namespace {

struct LanguageCodePage {
    int32_t languageId;
    int32_t codePage;
};

// Windows language identifiers and the ANSI code page Windows gives them. The neutral
// identifiers (4, 30724, 31748, 17, 25) are what ICU answers for a locale without a region.
constexpr LanguageCodePage kLanguageCodePages[] = {
    {2052, 936}, {4100, 936}, {4, 936}, {30724, 936},  // Chinese (Simplified)
    {1028, 950},
    {3076, 950},
    {5124, 950},
    {31748, 950},  // Chinese (Traditional)
    {1041, 932},
    {17, 932},  // Japanese
    {1049, 1251},
    {25, 1251},  // Russian
};
constexpr int32_t kDefaultCodePage = 1252;

// The locale that decides the character set, as the C library reads it.
const char* SystemLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "";
}

// A code page number: decimal digits only, blanks around allowed, 1 to 65535.
int32_t ParseCodePage(const char* text)
{
    while (*text == ' ' || *text == '\t') ++text;
    int32_t value = 0;
    int digits = 0;
    for (; *text >= '0' && *text <= '9'; ++text, ++digits) {
        value = value * 10 + (*text - '0');
        if (value > 65535) return 0;
    }
    while (*text == ' ' || *text == '\t') ++text;
    return digits > 0 && *text == '\0' ? value : 0;
}

bool CodePageKnown(int32_t codePage)
{
    const std::string name = IconvNameOfCodePage(codePage);
    iconv_t converter = iconv_open(name.c_str(), Utf16Name());
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(converter);
    return true;
}

}  // namespace

int32_t LanguageIdOfLocale(const char* localeName)
{
    if (localeName == nullptr) return 0;
    // "zh_CN.UTF-8@pinyin" -> "zh_CN": ICU wants the bare language and region. A fixed area, so
    // that the conversions built on this never allocate for it.
    char name[64] = {};
    const size_t length = std::strcspn(localeName, ".@");
    if (length >= sizeof name) return 0;
    std::memcpy(name, localeName, length);
    for (size_t end = length; end > 0 && (name[end - 1] == ' ' || name[end - 1] == '\t'); --end) name[end - 1] = '\0';
    if (name[0] == '\0' || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) return 0;
    return static_cast<int32_t>(uloc_getLCID(name));
}

int32_t AnsiCodePageOfLanguage(int32_t languageId)
{
    for (const LanguageCodePage& entry : kLanguageCodePages) {
        if (entry.languageId == languageId) return entry.codePage;
    }
    return kDefaultCodePage;
}

int32_t AnsiCodePage()
{
    if (const char* forced = std::getenv("TAGSMITH_ANSI_CODEPAGE"); forced != nullptr) {
        const int32_t codePage = ParseCodePage(forced);
        if (codePage > 0 && CodePageKnown(codePage)) return codePage;
    }
    return AnsiCodePageOfLanguage(LanguageIdOfLocale(SystemLocaleName()));
}

std::string IconvNameOfCodePage(int32_t codePage)
{
    switch (codePage) {
        case 65001:
            return "UTF-8";
        case 1200:
            return "UTF-16LE";
        case 1201:
            return "UTF-16BE";
        case 20127:
            return "ASCII";
        case 54936:
            return "GB18030";
        case 20932:
            return "EUC-JP";
        case 51949:
            return "EUC-KR";
        case 20866:
            return "KOI8-R";
        case 21866:
            return "KOI8-U";
        default:
            break;
    }
    if (codePage >= 28591 && codePage <= 28605) return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

}  // namespace printercore
