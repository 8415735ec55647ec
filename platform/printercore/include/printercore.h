// The printer object and its port handling, shared by the CPCL library (Rendek), the TSPL
// library (Tarvek) and the ESC library (Olmira). Each library wraps these in its own exports.
#pragma once

#include <cstdint>
#include <string>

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

// Null or untagged handles are invalid.
PrinterObject* AsPrinter(void* handle);

// A new printer object holding commandContext (owned by the caller's library), or null when
// memory runs out.
PrinterObject* NewPrinter(void* commandContext);
// Releases the port object and frees the printer object; the command context must have been
// freed by the caller first. Null is ignored.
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
// Destroys the port object (without a close call), clears the tag and frees nothing else.
void ReleasePort(PrinterObject* printer);

// The code page that the "A" (ANSI) forms of the exports use, as an iconv name: the
// PRINTER_ANSI_CODEPAGE environment setting (for example "CP936"), else derived from the
// locale's language (zh_CN CP936, zh_TW CP950, ja CP932, ru CP1251, others CP1252).
std::string AnsiCodePageName();
// Converts between UTF-16 and the ANSI code page. False when a character cannot be converted.
bool Utf16ToAnsi(const char16_t* text, std::string& out);
bool AnsiToUtf16(const std::string& text, std::u16string& out);
bool Convert(const char* fromCode, const char* toCode, const std::string& in, std::string& out);
// The iconv name of native-endian UTF-16.
const char* Utf16Name();
// Converts a UTF-16 model name to the ANSI code page into a zeroed 32-byte area; false when
// the name is null, cannot be converted or needs more than 31 bytes.
bool ModelNameFromUtf16(const char16_t* name, char (&out)[32]);

constexpr int32_t kMaxPortString = 255;    // bytes of a converted port string, terminator included
constexpr int32_t kReadUntilAttempts = 11;
constexpr int32_t kReadUntilPauseMs = 20;

// The pause between read attempts; replaceable so tests can record instead of sleeping.
using PauseFunction = void (*)(int32_t milliseconds);
void SetPauseFunction(PauseFunction pause);  // null restores the real sleep
void Pause(int32_t milliseconds);

}  // namespace printercore
