// Code-page conversions for the ANSI (A) and UTF-16 (W) forms of the exports and for the tool.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <new>

#include "printercore.h"

namespace printercore {

namespace {

// iconv handle that closes itself.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid()) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

// Runs one conversion into out, growing it as needed. At a sequence the converter cannot
// take, `replace` appends the substitute to out and answers how many input bytes to skip.
template <typename Output, typename Replace>
void Run(Converter& converter, const char* data, size_t size, Output& out, Replace replace)
{
    using Unit = typename Output::value_type;
    out.clear();
    out.resize(size * 2 / sizeof(Unit) + 16);
    size_t produced = 0;  // in bytes
    char* input = const_cast<char*>(data);
    size_t inputLeft = size;
    const auto room = [&] { return out.size() * sizeof(Unit) - produced; };
    const auto grow = [&] { out.resize(out.size() * 2); };
    while (inputLeft > 0) {
        char* output = reinterpret_cast<char*>(out.data()) + produced;
        size_t outputLeft = room();
        const size_t done = iconv(converter.get(), &input, &inputLeft, &output, &outputLeft);
        produced = size_t(output - reinterpret_cast<char*>(out.data()));
        if (done != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            grow();
            continue;
        }
        // EILSEQ or EINVAL (a sequence cut off at the end).
        out.resize(produced / sizeof(Unit));
        const size_t skip = std::min(replace(out, input, inputLeft), inputLeft);
        produced = out.size() * sizeof(Unit);
        out.resize(out.size() * 2 + 16);
        input += skip;
        inputLeft -= skip;
    }
    // Shift states (ISO-2022 forms) end with a reset sequence.
    for (;;) {
        char* output = reinterpret_cast<char*>(out.data()) + produced;
        size_t outputLeft = room();
        const size_t done = iconv(converter.get(), nullptr, nullptr, &output, &outputLeft);
        produced = size_t(output - reinterpret_cast<char*>(out.data()));
        if (done != static_cast<size_t>(-1) || errno != E2BIG) break;
        grow();
    }
    out.resize(produced / sizeof(Unit));
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

const char* Utf16Name()
{
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

int32_t FromUtf16(std::u16string_view text, int32_t codePage, std::string& out) noexcept
{
    out.clear();
    const std::string name = IconvNameOfCodePage(codePage);
    Converter converter(name.c_str(), Utf16Name());
    if (!converter.valid()) return kParameterError;
    // The code page's own "?", as Windows writes for a character the code page lacks.
    std::string question;
    try {
        Run(converter, reinterpret_cast<const char*>(u"?"), sizeof(char16_t), question,
            [](std::string&, const char*, size_t) { return size_t(2); });
        if (question.empty()) question.assign(1, '?');
        Run(converter, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t), out,
            [&](std::string& converted, const char* at, size_t left) {
                converted += question;
                // A pair the code page lacks is one character: one "?".
                if (left >= 4) {
                    char16_t first, second;
                    std::memcpy(&first, at, 2);
                    std::memcpy(&second, at + 2, 2);
                    if (IsHighSurrogate(first) && IsLowSurrogate(second)) return size_t(4);
                }
                return size_t(2);
            });
    } catch (const std::bad_alloc&) {
        out.clear();
        return kOutOfMemory;
    }
    return kOk;
}

int32_t ToUtf16(std::string_view bytes, int32_t codePage, std::u16string& out) noexcept
{
    out.clear();
    const std::string name = IconvNameOfCodePage(codePage);
    Converter converter(Utf16Name(), name.c_str());
    if (!converter.valid()) return kParameterError;
    try {
        // One replacement character per byte of an invalid or cut-off sequence.
        Run(converter, bytes.data(), bytes.size(), out, [](std::u16string& converted, const char*, size_t) {
            converted += u'\uFFFD';
            return size_t(1);
        });
    } catch (const std::bad_alloc&) {
        out.clear();
        return kOutOfMemory;
    }
    return kOk;
}

bool Convert(const char* fromCode, const char* toCode, const std::string& in, std::string& out)
{
    out.clear();
    if (fromCode == nullptr || toCode == nullptr) return false;
    Converter converter(toCode, fromCode);
    if (!converter.valid()) return false;
    bool ok = true;
    try {
        Run(converter, in.data(), in.size(), out, [&](std::string&, const char*, size_t left) {
            ok = false;
            return left;  // strict: stop at the first sequence that does not convert
        });
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) out.clear();
    return ok;
}

int32_t Utf16ToAnsi(const char16_t* text, std::string& out) noexcept
{
    out.clear();
    if (text == nullptr) return kParameterError;
    return FromUtf16(std::u16string_view(text), AnsiCodePage(), out);
}

int32_t AnsiToUtf16(std::string_view text, std::u16string& out) noexcept
{
    return ToUtf16(text, AnsiCodePage(), out);
}

bool ModelNameFromUtf16(const char16_t* name, char (&out)[32])
{
    std::memset(out, 0, sizeof out);
    std::string converted;
    if (name == nullptr || Utf16ToAnsi(name, converted) != kOk) return false;
    if (converted.size() > sizeof out - 1) return false;
    std::memcpy(out, converted.data(), converted.size());
    return true;
}

}  // namespace printercore
