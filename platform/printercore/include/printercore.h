// The printer object and its port handling, shared by the CPCL library (Rendek), the TSPL
// library (Tarvek) and the ESC library (Olmira). Each library wraps these in its own exports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zemoio.h"

namespace printercore {

constexpr int32_t kSizeTag = 528;

// Result codes the printer object itself produces; port codes (-300 downward) pass through.
enum : int32_t {
    kOk = 0,
    kParameterError = -1,
    kBufferTooSmall = -2,
    kModelTypeError = -3,
    kInvalidHandle = -6,
    kUnknownModel = -8,
    kOutOfMemory = -9,
    kPortNotOpen = -309,
    kReadTimeout = -332,
};

struct PrinterObject {
    int32_t sizeTag = kSizeTag;
    void* commandContext = nullptr;  // library-specific (Rendek: the CPCL command context)
    zemo_io_port* port = nullptr;    // from zemo_io_port_creator, null before the first open
    uint8_t openFlag = 0;
};

// The printer object of a handle, or null when the handle is null, was never handed out by
// NewPrinter of this library, has been deleted already, or is not tagged 528. The handle is
// looked up in a registry of live objects before it is read.
PrinterObject* AsPrinter(void* handle);

// A new printer object holding commandContext (owned by the caller's library), registered as
// live; null when memory runs out.
PrinterObject* NewPrinter(void* commandContext);
// Unregisters the object, releases its port object and frees it; the command context must have
// been freed by the caller first. Null, or an object that is not live, is ignored.
void DeletePrinter(PrinterObject* printer);

// Destroys any port object held, creates a new one from portString and opens it. The port
// library's code is returned unchanged; -1 for a null port string.
int32_t Open(PrinterObject* printer, const char* portString);
// As Open with a UTF-16 port string, converted to the ANSI code page into at most 255 bytes
// (terminator included); -1 when that fails.
int32_t OpenW(PrinterObject* printer, const char16_t* portString);
int32_t Close(PrinterObject* printer);
int32_t Write(PrinterObject* printer, const void* data, int32_t count);
int32_t Read(PrinterObject* printer, void* buffer, int32_t size, int32_t* received);
// Reads until the end byte is stored: at most 11 attempts, each unsuccessful one followed by a
// 20 ms pause; -332 when the end byte never arrives, the port's code at once when a read
// fails, -2 as soon as the capacity (size - start) is full without the end byte.
int32_t ReadUntil(PrinterObject* printer, void* buffer, int32_t start, int32_t size, uint8_t begin,
                  uint8_t end, int32_t* stored);
// Answer-driven reads: one wait of at most waitMs on a monotonic clock that ends as soon as
// what is waited for has come, instead of fixed pauses between attempts.
// ReadWithin collects up to size bytes: 0 with *received what came by the deadline (short is
// not an error), or the port's code when a read fails (*received keeps what came before).
int32_t ReadWithin(PrinterObject* printer, void* buffer, int32_t size, int32_t waitMs,
                   int32_t* received);
// As ReadUntil (begin byte, end byte, capacity size - start, the same codes), but the attempts
// are one wait of at most waitMs that ends when the end byte is stored: -332 at the deadline.
int32_t ReadUntilWithin(PrinterObject* printer, void* buffer, int32_t start, int32_t size,
                        uint8_t begin, uint8_t end, int32_t waitMs, int32_t* stored);
// Reads away what waits on the input now (a late reply, noise), without waiting: done before a
// request so that nothing left over is taken for its answer. *discarded (may be null) gets the
// bytes dropped. 0, kInvalidHandle, kPortNotOpen, or the port's read failure.
int32_t DiscardInput(PrinterObject* printer, int32_t* discarded);
// Destroys the port object (without a close call), clears the open flag and the tag; frees
// nothing else.
void ReleasePort(PrinterObject* printer);

// ---- The system's "ANSI" code page ----------------------------------------------------------

// The Windows code page of the system's ANSI texts, the one rule for the tool, the key protocols
// and the three printer libraries: TAGSMITH_ANSI_CODEPAGE when it holds a code page number that
// the system can convert (for example "936"), else the code page of the system locale (the first
// of LC_ALL, LC_CTYPE, LANG that is set) by its Windows language identifier: 2052, 4100 -> 936;
// 1028, 3076, 5124 -> 950; 1041 -> 932; 1049 -> 1251; every other (also "C") -> 1252.
int32_t AnsiCodePage();
// The Windows language identifier of a locale name ("zh_CN.UTF-8" -> 2052) through ICU; 0 for
// null, empty, "C", "POSIX" or a name ICU does not know.
int32_t LanguageIdOfLocale(const char* localeName);
// The ANSI code page of a Windows language identifier (the table above).
int32_t AnsiCodePageOfLanguage(int32_t languageId);
// The iconv name of a Windows code page number ("CP936", "ISO-8859-2", "UTF-8", ...).
std::string IconvNameOfCodePage(int32_t codePage);

// ---- Conversions -------------------------------------------------------------------------

// UTF-16 text in a code page; a character the code page lacks (and a lone surrogate) becomes
// the code page's "?", as Windows converts. 0; kParameterError when the system cannot convert
// that code page; kOutOfMemory. out is empty unless 0.
int32_t FromUtf16(std::u16string_view text, int32_t codePage, std::string& out) noexcept;
// Bytes in a code page as UTF-16; each byte of an invalid or cut-off sequence becomes U+FFFD.
// Results as FromUtf16.
int32_t ToUtf16(std::string_view bytes, int32_t codePage, std::u16string& out) noexcept;
// The same in the ANSI code page; Utf16ToAnsi answers kParameterError for a null text.
int32_t Utf16ToAnsi(const char16_t* text, std::string& out) noexcept;
int32_t AnsiToUtf16(std::string_view text, std::u16string& out) noexcept;
// Strict conversion between two iconv encodings: false when anything does not convert.
bool Convert(const char* fromCode, const char* toCode, const std::string& in, std::string& out);
// The iconv name of native-endian UTF-16.
const char* Utf16Name();
// Converts a UTF-16 model name to the ANSI code page into a zeroed 32-byte area; false when
// the name is null, cannot be converted or needs more than 31 bytes.
bool ModelNameFromUtf16(const char16_t* name, char (&out)[32]);

constexpr int32_t kMaxPortString = 255;  // bytes of a converted port string, terminator included
constexpr int32_t kReadUntilAttempts = 11;
constexpr int32_t kReadUntilPauseMs = 20;

// The pause between read attempts; replaceable so tests can record instead of sleeping.
using PauseFunction = void (*)(int32_t milliseconds);
void SetPauseFunction(PauseFunction pause);  // null restores the real sleep
void Pause(int32_t milliseconds);

}  // namespace printercore
