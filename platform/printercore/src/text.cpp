// Code-page conversions for the ANSI (A) and UTF-16 (W) forms of the exports.
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>

#include "printercore.h"

namespace printercore {

namespace {

const char* LocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "";
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::string AnsiCodePageName()
{
    const char* configured = std::getenv("PRINTER_ANSI_CODEPAGE");
    if (configured != nullptr && configured[0] != '\0') return configured;
    const std::string locale = LocaleName();
    if (StartsWith(locale, "zh_TW") || StartsWith(locale, "zh_HK") || StartsWith(locale, "zh_MO"))
        return "CP950";
    if (StartsWith(locale, "zh")) return "CP936";
    if (StartsWith(locale, "ja")) return "CP932";
    if (StartsWith(locale, "ru")) return "CP1251";
    return "CP1252";
}

const char* Utf16Name()
{
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

bool Convert(const char* fromCode, const char* toCode, const std::string& in, std::string& out)
{
    out.clear();
    if (fromCode == nullptr || toCode == nullptr) return false;
    iconv_t converter = iconv_open(toCode, fromCode);
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    bool ok = true;
    char* input = const_cast<char*>(in.data());
    size_t inputLeft = in.size();
    char chunk[256];
    while (inputLeft > 0) {
        char* output = chunk;
        size_t outputLeft = sizeof chunk;
        const size_t done = iconv(converter, &input, &inputLeft, &output, &outputLeft);
        out.append(chunk, sizeof chunk - outputLeft);
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    if (ok) {
        // Flush any shift state.
        char* output = chunk;
        size_t outputLeft = sizeof chunk;
        if (iconv(converter, nullptr, nullptr, &output, &outputLeft) == static_cast<size_t>(-1))
            ok = false;
        out.append(chunk, sizeof chunk - outputLeft);
    }
    iconv_close(converter);
    if (!ok) out.clear();
    return ok;
}

bool Utf16ToAnsi(const char16_t* text, std::string& out)
{
    out.clear();
    if (text == nullptr) return false;
    size_t length = 0;
    while (text[length] != 0) ++length;
    const std::string bytes(reinterpret_cast<const char*>(text), length * sizeof(char16_t));
    return Convert(Utf16Name(), AnsiCodePageName().c_str(), bytes, out);
}

bool AnsiToUtf16(const std::string& text, std::u16string& out)
{
    out.clear();
    std::string bytes;
    if (!Convert(AnsiCodePageName().c_str(), Utf16Name(), text, bytes)) return false;
    out.assign(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / sizeof(char16_t));
    return true;
}

bool ModelNameFromUtf16(const char16_t* name, char (&out)[32])
{
    std::memset(out, 0, sizeof out);
    std::string converted;
    if (name == nullptr || !Utf16ToAnsi(name, converted)) return false;
    if (converted.size() > sizeof out - 1) return false;
    std::memcpy(out, converted.data(), converted.size());
    return true;
}

}  // namespace printercore
