// The CPCL_* command builder: every call formats one command, appends it to the printer's
// command buffer and writes the buffer to the port at once.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "graphics.h"
#include "printer_object.h"
#include "rendek.h"

using printercore::PrinterObject;

namespace rendek {
namespace {

// The first failure of any command on any printer; every later command returns it until
// CPCL_AddImageA replaces it.
int32_t latchedError = 0;

// Growth is counted in these units: 32 bytes wanted adds 128, 129 bytes wanted adds 256.
constexpr uint32_t kGrowthStep = 128;
// The room requested before a text command's length is known. Graphics adds it on top of the data
// size to leave space for the header.
constexpr uint32_t kMinimumFree = 32;
// Writes take a 32-bit signed count, so the buffer never grows beyond that.
constexpr uint64_t kMaxCapacity = 0x7FFFFFFFu;
// Counted in bytes without the terminator: a path of 259 bytes passes in CPCL_AddImageA, one of
// 260 gives ENAMETOOLONG.
constexpr int32_t kMaxImagePathCharacters = 259;

// The position is the `type` number that callers of CPCL_AddBarCodeA pass, so the order is part of
// the interface: 0 is "128", 5 is "39", 41 is "UPCE5". Inserting a name in the middle would
// silently change the symbology of existing callers.
const char* const kBarcodeNames[] = {
    "128",
    "128A",
    "128B",
    "128C",
    "128E",
    "39",
    "39C",
    "93",
    "CODABAR",
    "CODABAR16",
    "EAN13",
    "EAN132",
    "EAN135",
    "EAN8",
    "EAN82",
    "EAN85",
    "F39",
    "F39C",
    "FIM",
    "I2OF5",
    "I2OF5C",
    "I2OF5G",
    "INDUST2OF5",
    "INDUST2OF5C",
    "MSI",
    "MSI10",
    "MSI1010",
    "MSI1110",
    "NW7",
    "NW7HEX",
    "PLESSEY",
    "PLUS2",
    "PLUS5",
    "POSTNET",
    "UCCEAN128",
    "UCCEAN128E",
    "UPCA",
    "UPCA2",
    "UPCA5",
    "UPCE",
    "UPCE2",
    "UPCE5",
};
constexpr int32_t kBarcodeCount = sizeof kBarcodeNames / sizeof kBarcodeNames[0];
// Stops the build when a name is added or dropped by accident; it does not notice two names that
// were swapped.
static_assert(kBarcodeCount == 42);

const char* const kAlignments[] = {"LEFT", "CENTER", "RIGHT"};
// Indexed by rotation, in quarter turns: 0 is upright, 3 gives "TEXT270".
const char* const kTextCommands[] = {"TEXT", "TEXT90", "TEXT180", "TEXT270"};
// These are the accepted font numbers themselves, not positions: 55 is valid, while 2, 6 and 7 are
// refused.
const int32_t kTextFonts[] = {0, 1, 3, 4, 5, 8, 55};
// Indexed by the `level` argument of CPCL_AddQRCodeA.
const char kQrLevels[] = {'L', 'M', 'Q', 'H'};

// Both ends belong to the range, so a table with n entries is checked with n - 1 as `high`.
bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// Handle and port checks, then the latch. Neither check touches the latch.
int32_t Enter(void* handle, PrinterObject*& printer, CommandContext*& context)
{
    // The handle is resolved before anything else is read, because openFlag and the context are
    // reached through it. Both out parameters are usable when the result is RENDEK_OK.
    printer = printercore::AsPrinter(handle);
    if (printer == nullptr) return RENDEK_INVALID_HANDLE;
    if (printer->openFlag == 0) return RENDEK_PORT_NOT_OPEN;
    context = ContextOf(printer);
    if (context == nullptr) return RENDEK_INVALID_HANDLE;
    // Comes last, so a bad handle or closed port is reported even while an older error is latched.
    // With an error latched, callers return here before they build or send anything.
    return latchedError;
}

// Grows an owned buffer so that at least `wanted` bytes are free, by `wanted` rounded up to a
// multiple of 128; new bytes are zero.
int32_t EnsureFree(CommandContext& context, uint64_t wanted)
{
    // A buffer the context does not own must not be passed to realloc. Success is still reported;
    // whether the command fits is decided later against the fixed capacity.
    if (context.ownsBuffer == 0) return RENDEK_OK;
    // Relies on `used` never exceeding `capacity`; otherwise the unsigned subtraction would wrap
    // to a huge free size.
    if (uint64_t(context.capacity - context.used) >= wanted) return RENDEK_OK;
    // Integer division rounds up: for 200 wanted bytes, 327 / 128 is 2, so the buffer grows by
    // 256. The growth ignores what is already free, so the result has at least the wanted room.
    const uint64_t growth = (wanted + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
    // Added in 64 bits so that the sum cannot wrap before it is compared with the limit.
    const uint64_t capacity = uint64_t(context.capacity) + growth;
    if (capacity > kMaxCapacity) return RENDEK_OUT_OF_MEMORY;
    // Kept in a local until it is known to be good: when realloc fails, the old block stays valid
    // and the context still points to it with its waiting bytes.
    auto* buffer = static_cast<uint8_t*>(std::realloc(context.buffer, size_t(capacity)));
    if (buffer == nullptr) return RENDEK_OUT_OF_MEMORY;
    // context.capacity still holds the old size here and marks where the new bytes begin, so this
    // has to run before the capacity is updated.
    std::memset(buffer + context.capacity, 0, size_t(growth));
    context.buffer = buffer;
    context.capacity = static_cast<uint32_t>(capacity);
    return RENDEK_OK;
}

// Stores the result and, after a good build, writes everything waiting to the port. Bytes of a
// failed write stay in the buffer and go out with the next command.
int32_t Finish(PrinterObject* printer, CommandContext& context, int32_t result)
{
    // A build error is latched here and nothing is written; bytes that were already waiting stay
    // in the buffer.
    latchedError = result;
    if (result == RENDEK_OK) {
        // Sends from the start of the buffer, so bytes left by an earlier failed write go out
        // ahead of the new command. The write's own result becomes the latched one.
        latchedError = printercore::Write(printer, context.buffer, static_cast<int32_t>(context.used));
        // Only the fill count is reset; the memory and its capacity are kept for the next command.
        if (latchedError == RENDEK_OK) context.used = 0;
    }
    return latchedError;
}

// Formats a command; -2 when it is too long to format at all, -9 without memory.
int32_t Format(std::string& text, const char* format, va_list arguments)
{
    // The measuring pass consumes its argument list, so it runs on a copy and leaves `arguments`
    // intact for the real pass.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) return RENDEK_BUFFER_TOO_SMALL;
    try {
        // One byte more than the text, because vsnprintf also writes a terminator. The resize
        // after formatting removes it again, so it is never sent to the printer.
        text.assign(size_t(length) + 1, '\0');
    } catch (const std::bad_alloc&) {
        // The exception is turned into a result code here so that it does not travel out through
        // the extern "C" functions.
        return RENDEK_OUT_OF_MEMORY;
    }
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(size_t(length));
    return RENDEK_OK;
}

// Appends a command when it fits in the free space; -2 and nothing appended when it does not.
int32_t Append(CommandContext& context, const void* bytes, size_t length)
{
    // An exact fit is accepted, since no terminator is stored. The check comes before the copy, so
    // a refused command leaves the buffer and `used` as they were.
    if (length > size_t(context.capacity - context.used)) return RENDEK_BUFFER_TOO_SMALL;
    std::memcpy(context.buffer + context.used, bytes, length);
    context.used += static_cast<uint32_t>(length);
    return RENDEK_OK;
}

// The common sequence around a text command: checks, growth, flag, argument check (`valid`),
// formatting and the flush.
int32_t Command(void* handle, bool valid, const char* format, ...)
{
    PrinterObject* printer = nullptr;
    CommandContext* context = nullptr;
    // Returned without Finish, so a bad handle or closed port does not become the latched error.
    if (int32_t result = Enter(handle, printer, context); result != RENDEK_OK) return result;
    // Runs before the model and argument checks, so a command that is then refused may still have
    // enlarged the buffer, and lack of memory is reported ahead of both.
    int32_t result = EnsureFree(*context, kMinimumFree);
    if (result == RENDEK_OK) {
        // The model check outranks the argument check: a bad argument on a printer without the
        // CPCL flag gives RENDEK_MODEL_TYPE_ERROR.
        if ((context->flags & kCpclFlag) == 0) {
            result = RENDEK_MODEL_TYPE_ERROR;
        } else if (!valid) {
            // The variable arguments are not read on this path. Callers still have to evaluate
            // them, which is why they pass "" in place of a bad pointer or table entry.
            result = RENDEK_PARAMETER_ERROR;
        } else {
            std::string text;
            va_list arguments;
            va_start(arguments, format);
            result = Format(text, format, arguments);
            va_end(arguments);
            if (result == RENDEK_OK) result = Append(*context, text.data(), text.size());
        }
    }
    // Reached with failures too, so that they are latched and returned by later commands.
    return Finish(printer, *context, result);
}

// The graphics command: header text and width x height data bytes, no line end.
int32_t Graphics(void* handle, int32_t vertical, int32_t widthBytes, int32_t height, int32_t x,
                 int32_t y, const uint8_t* data)
{
    PrinterObject* printer = nullptr;
    CommandContext* context = nullptr;
    if (int32_t result = Enter(handle, printer, context); result != RENDEK_OK) return result;
    int32_t result = EnsureFree(*context, kMinimumFree);
    // Checked before growing, so that a bad size never asks for gigabytes.
    const bool valid = InRange(widthBytes, 0, kMaxGraphicsWidthBytes) && height >= 0 &&
                       (data != nullptr || widthBytes == 0 || height == 0);
    // Multiplied in 64 bits so that a large height cannot wrap. An invalid size counts as 0 and is
    // refused further down.
    const uint64_t dataBytes = valid ? uint64_t(widthBytes) * uint64_t(height) : 0;
    // Makes room for header and data together. A 48 x 100 image has 4800 bytes and asks for 4832;
    // if that much is not free, the owned buffer grows by 4864, which is 38 steps of 128.
    if (result == RENDEK_OK && valid) result = EnsureFree(*context, dataBytes + kMinimumFree);
    if (result == RENDEK_OK) {
        if ((context->flags & kCpclFlag) == 0) {
            result = RENDEK_MODEL_TYPE_ERROR;
        } else if (!valid) {
            result = RENDEK_PARAMETER_ERROR;
        } else {
            // The longest header is 69 characters: 21 for the command word with "V" and its space,
            // and 4 x 12 for numbers such as -2147483648 with their spaces. It therefore fits with
            // its terminator.
            char header[96];
            const int length = std::snprintf(header, sizeof header, "%sCOMPRESSED-GRAPHICS %d %d %d %d ",
                                             vertical != 0 ? "V" : "", widthBytes, height, x, y);
            // Header and data are checked as one block. Checking them separately could leave a
            // header in the buffer without the bytes it announces.
            if (uint64_t(length) + dataBytes > uint64_t(context->capacity - context->used)) {
                result = RENDEK_BUFFER_TOO_SMALL;
            } else {
                Append(*context, header, size_t(length));
                // `data` may be null when the image is empty, and memcpy must not be given a null
                // pointer even for 0 bytes.
                if (dataBytes != 0) Append(*context, data, size_t(dataBytes));
            }
        }
    }
    return Finish(printer, *context, result);
}

// Converts a UTF-16 text of a W form to the ANSI code page in an area of 2 x units + 2 bytes.
// A character the code page lacks becomes "?", as Windows converts, so a text never fails for
// its characters. A failure is latched: -1 for a null text, -9 without memory, -2 when the
// area is too small.
int32_t ToAnsi(const char16_t* text, std::string& out)
{
    // Tested before the length is taken, since measuring the text reads through the pointer.
    if (text == nullptr) return latchedError = RENDEK_PARAMETER_ERROR;
    const size_t units = std::char_traits<char16_t>::length(text);
    if (int32_t result = printercore::Utf16ToAnsi(text, out); result != RENDEK_OK) {
        // A parameter error from the conversion becomes the positive errno value EILSEQ, which
        // keeps it apart from the -1 used for a null text.
        return latchedError = result == RENDEK_PARAMETER_ERROR ? EILSEQ : result;
    }
    // The 1 on the left is the terminator. Three UTF-16 units give an area of 8 bytes, so at most
    // 7 converted bytes pass.
    if (out.size() + 1 > 2 * units + 2) return latchedError = RENDEK_BUFFER_TOO_SMALL;
    return RENDEK_OK;
}

// A UTF-16 path in the file system's encoding (UTF-8).
bool PathFromUtf16(const char16_t* path, std::string& out)
{
    try {
        // The conversion works on bytes, so the UTF-16 text is passed as a byte string of twice
        // its unit count, without the terminator. The caller must have ruled out a null path.
        return printercore::Convert(printercore::Utf16Name(), "UTF-8",
                                    std::string(reinterpret_cast<const char*>(path),
                                                std::char_traits<char16_t>::length(path) * 2),
                                    out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Loads a picture and hands its bitmap to Graphics. Failures before that point are latched
// directly instead of through Finish, as no command has been built yet.
int32_t ImageFromPath(void* handle, int32_t vertical, int32_t x, int32_t y, const std::string& path)
{
    PrinterObject* printer = nullptr;
    CommandContext* context = nullptr;
    if (int32_t result = Enter(handle, printer, context); result != RENDEK_OK) return result;
    // Tested here as well as in Graphics, so that a picture is not loaded for a printer that
    // cannot take the command.
    if ((context->flags & kCpclFlag) == 0) return latchedError = RENDEK_MODEL_TYPE_ERROR;
    GraphicsBitmap bitmap;
    if (int32_t result = PictureFileToGraphics(path.c_str(), bitmap); result != RENDEK_OK) {
        return latchedError = result;
    }
    // The bitmap lives until this call returns. Graphics copies the pixels into the command
    // buffer, so nothing refers to them afterwards.
    return Graphics(handle, vertical, bitmap.widthBytes, bitmap.height, x, y, bitmap.data.data());
}

}  // namespace
}  // namespace rendek

using rendek::Command;
using rendek::InRange;

extern "C" {

RENDEK_API int32_t CPCL_AddLabel(void* printer, int32_t offset, int32_t height, int32_t quantity)
{
    // The two 200 values are fixed; callers choose the rest. Offset 0, height 400 and quantity 1
    // give "! 0 200 200 400 1".
    return Command(printer, true, "! %d %d %d %d %d\r\n", offset, 200, 200, height, quantity);
}

RENDEK_API int32_t CPCL_AddAlign(void* printer, int32_t alignment)
{
    const bool valid = InRange(alignment, 0, 2);
    // Arguments are evaluated before Command looks at `valid`, so the table may be indexed only
    // when the alignment is in range.
    return Command(printer, valid, "%s\r\n", valid ? rendek::kAlignments[alignment] : "");
}

RENDEK_API int32_t CPCL_AddText(void* printer, int32_t rotation, int32_t font, int32_t size, int32_t x,
                                int32_t y, const char* text)
{
    bool fontKnown = false;
    for (int32_t known : rendek::kTextFonts) fontKnown = fontKnown || known == font;
    const bool valid = fontKnown && InRange(size, 0, 7) && text != nullptr;
    // A rotation outside 0 to 3 is not an error; it prints upright with "TEXT".
    const char* command = InRange(rotation, 0, 3) ? rendek::kTextCommands[rotation] : "TEXT";
    // Rotation 1, font 4, size 0, position 30, 40 and text "Hi" give "TEXT90 4 0 30 40 Hi". The
    // empty string stands in for a null text, which %s must not receive.
    return Command(printer, valid, "%s %d %d %d %d %s\r\n", command, font, size, x, y, valid ? text : "");
}

RENDEK_API int32_t CPCL_AddTextW(void* printer, int32_t rotation, int32_t font, int32_t size, int32_t x,
                                 int32_t y, const char16_t* text)
{
    printercore::PrinterObject* object = nullptr;
    rendek::CommandContext* context = nullptr;
    // Checked before the conversion so that ToAnsi cannot replace an error that is already
    // latched. The A form repeats the check, which passes because the latch is still RENDEK_OK.
    if (int32_t result = rendek::Enter(printer, object, context); result != RENDEK_OK) return result;
    std::string ansi;
    if (int32_t result = rendek::ToAnsi(text, ansi); result != RENDEK_OK) return result;
    return CPCL_AddText(printer, rotation, font, size, x, y, ansi.c_str());
}

RENDEK_API int32_t CPCL_AddBarCodeA(void* printer, int32_t vertical, int32_t type, int32_t width,
                                    int32_t ratio, int32_t height, int32_t x, int32_t y, const char* data)
{
    // The ratio has two separate ranges, 0 to 4 and 20 to 30; values between them, such as 10, are
    // refused. Width, height and position are passed on unchecked.
    const bool valid = InRange(type, 0, rendek::kBarcodeCount - 1) &&
                       (InRange(ratio, 0, 4) || InRange(ratio, 20, 30)) && data != nullptr;
    return Command(printer, valid, "%s %s %d %d %d %d %d %s\r\n", vertical != 0 ? "VBARCODE" : "BARCODE",
                   valid ? rendek::kBarcodeNames[type] : "", width, ratio, height, x, y, valid ? data : "");
}

RENDEK_API int32_t CPCL_AddBarCodeW(void* printer, int32_t vertical, int32_t type, int32_t width,
                                    int32_t ratio, int32_t height, int32_t x, int32_t y,
                                    const char16_t* data)
{
    printercore::PrinterObject* object = nullptr;
    rendek::CommandContext* context = nullptr;
    // A latched error has to be returned before ToAnsi runs, because a failed conversion
    // overwrites the latch.
    if (int32_t result = rendek::Enter(printer, object, context); result != RENDEK_OK) return result;
    std::string ansi;
    if (int32_t result = rendek::ToAnsi(data, ansi); result != RENDEK_OK) return result;
    return CPCL_AddBarCodeA(printer, vertical, type, width, ratio, height, x, y, ansi.c_str());
}

RENDEK_API int32_t CPCL_AddBarCodeText(void* printer, int32_t enable, int32_t font, int32_t size,
                                       int32_t offset)
{
    // Font, size and offset are ignored when the text is switched off.
    if (enable == 0) return Command(printer, true, "BARCODE-TEXT OFF\r\n");
    return Command(printer, true, "BARCODE-TEXT %d %d %d\r\n", font, size, offset);
}

RENDEK_API int32_t CPCL_AddQRCodeA(void* printer, int32_t vertical, int32_t x, int32_t y, int32_t model,
                                   int32_t unit, int32_t level, const char* data)
{
    const bool valid = (model == 1 || model == 2) && data != nullptr;
    // An unknown level falls back to 'H' instead of failing, unlike an unknown model, which is
    // refused.
    const char letter = InRange(level, 0, 3) ? rendek::kQrLevels[level] : 'H';
    // Three lines form one command and are appended together. Position 10, 20, model 2, unit 6 and
    // level 1 give "B QR 10 20 M 2 U 6 ", then "M," with the data, then "ENDQR".
    return Command(printer, valid, "%s %d %d M %d U %d \r\n%c,%s\r\nENDQR\r\n", vertical != 0 ? "VB QR" : "B QR",
                   x, y, model, unit, letter, valid ? data : "");
}

RENDEK_API int32_t CPCL_AddQRCodeW(void* printer, int32_t vertical, int32_t x, int32_t y, int32_t model,
                                   int32_t unit, int32_t level, const char16_t* data)
{
    printercore::PrinterObject* object = nullptr;
    rendek::CommandContext* context = nullptr;
    if (int32_t result = rendek::Enter(printer, object, context); result != RENDEK_OK) return result;
    std::string ansi;
    if (int32_t result = rendek::ToAnsi(data, ansi); result != RENDEK_OK) return result;
    return CPCL_AddQRCodeA(printer, vertical, x, y, model, unit, level, ansi.c_str());
}

RENDEK_API int32_t CPCL_AddPDF417A(void* printer, int32_t vertical, int32_t x, int32_t y, int32_t moduleWidth,
                                   int32_t moduleHeight, int32_t columns, int32_t rows, int32_t security,
                                   const char* data)
{
    // Rows may be 0 while columns start at 1. Position and module sizes are not checked here.
    const bool valid = InRange(columns, 1, 30) && InRange(rows, 0, 90) && InRange(security, 0, 8) &&
                       data != nullptr;
    return Command(printer, valid, "%sBARCODE PDF-417 %d %d XD %d YD %d C %d R %d S %d B0\r\n%s\r\nENDPDF\r\n",
                   vertical != 0 ? "V" : "", x, y, moduleWidth, moduleHeight, columns, rows, security,
                   valid ? data : "");
}

RENDEK_API int32_t CPCL_AddPDF417W(void* printer, int32_t vertical, int32_t x, int32_t y, int32_t moduleWidth,
                                   int32_t moduleHeight, int32_t columns, int32_t rows, int32_t security,
                                   const char16_t* data)
{
    printercore::PrinterObject* object = nullptr;
    rendek::CommandContext* context = nullptr;
    if (int32_t result = rendek::Enter(printer, object, context); result != RENDEK_OK) return result;
    std::string ansi;
    // The converted text is held in a local string; its pointer stays valid through the A call,
    // which formats and flushes before returning.
    if (int32_t result = rendek::ToAnsi(data, ansi); result != RENDEK_OK) return result;
    return CPCL_AddPDF417A(printer, vertical, x, y, moduleWidth, moduleHeight, columns, rows, security,
                           ansi.c_str());
}

RENDEK_API int32_t CPCL_AddBox(void* printer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t lineWidth)
{
    return Command(printer, true, "BOX %d %d %d %d %d\r\n", x0, y0, x1, y1, lineWidth);
}

RENDEK_API int32_t CPCL_AddLine(void* printer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t lineWidth)
{
    return Command(printer, true, "LINE %d %d %d %d %d\r\n", x0, y0, x1, y1, lineWidth);
}

RENDEK_API int32_t CPCL_SetFontSize(void* printer, int32_t widthFactor, int32_t heightFactor)
{
    // A value outside its range sends nothing and latches RENDEK_PARAMETER_ERROR, so the commands
    // that follow are refused too.
    return Command(printer, InRange(widthFactor, 0, 16) && InRange(heightFactor, 0, 127), "SETMAG %d %d\r\n",
                   widthFactor, heightFactor);
}

RENDEK_API int32_t CPCL_SetDensity(void* printer, int32_t contrast)
{
    return Command(printer, InRange(contrast, 0, 3), "CONTRAST %d\r\n", contrast);
}

RENDEK_API int32_t CPCL_SetSpeed(void* printer, int32_t speed)
{
    return Command(printer, InRange(speed, 0, 5), "SPEED %d\r\n", speed);
}

RENDEK_API int32_t CPCL_SetTextSpacing(void* printer, int32_t spacing)
{
    return Command(printer, InRange(spacing, 0, 999), "SETSP %d\r\n", spacing);
}

RENDEK_API int32_t CPCL_SetLeftMargin(void* printer, int32_t margin)
{
    return Command(printer, InRange(margin, 0, 999), "LMARGIN %d\r\n", margin);
}

RENDEK_API int32_t CPCL_SetTextBold(void* printer, int32_t boldness)
{
    return Command(printer, InRange(boldness, 0, 5), "SETBOLD %d\r\n", boldness);
}

RENDEK_API int32_t CPCL_SetTextUnderline(void* printer, int32_t on)
{
    return Command(printer, true, "UNDERLINE %s\r\n", on != 0 ? "ON" : "OFF");
}

RENDEK_API int32_t CPCL_Abort(void* printer) { return Command(printer, true, "ABORT\r\n"); }

// Earlier commands have already been written one by one, so this adds just the final line. If one
// of them failed, its latched error is returned and PRINT is not sent.
RENDEK_API int32_t CPCL_Print(void* printer) { return Command(printer, true, "PRINT\r\n"); }

RENDEK_API int32_t CPCL_NextLabelPos(void* printer) { return Command(printer, true, "FORM\r\n"); }

RENDEK_API int32_t CPCL_PreFeed(void* printer, int32_t length)
{
    // Negative lengths are accepted, down to -4000; CPCL_PostFeed has the same limits.
    return Command(printer, InRange(length, -4000, 4000), "PREFEED %d\r\n", length);
}

RENDEK_API int32_t CPCL_PostFeed(void* printer, int32_t length)
{
    return Command(printer, InRange(length, -4000, 4000), "POSTFEED %d\r\n", length);
}

RENDEK_API int32_t CPCL_AddImageData(void* printer, int32_t vertical, int32_t widthBytes, int32_t height,
                                     int32_t x, int32_t y, const uint8_t* data)
{
    // The caller must supply widthBytes x height readable bytes; a null pointer is accepted only
    // when that product is 0.
    return rendek::Graphics(printer, vertical, widthBytes, height, x, y, data);
}

RENDEK_API int32_t CPCL_AddImageW(void* printer, int32_t vertical, int32_t x, int32_t y, const char16_t* path)
{
    printercore::PrinterObject* object = nullptr;
    rendek::CommandContext* context = nullptr;
    if (int32_t result = rendek::Enter(printer, object, context); result != RENDEK_OK) return result;
    // Must precede PathFromUtf16, which measures the path without a null check.
    if (path == nullptr) return rendek::latchedError = RENDEK_PARAMETER_ERROR;
    std::string utf8;
    if (!rendek::PathFromUtf16(path, utf8)) return rendek::latchedError = EILSEQ;
    return rendek::ImageFromPath(printer, vertical, x, y, utf8);
}

RENDEK_API int32_t CPCL_AddImageA(void* printer, int32_t vertical, int32_t x, int32_t y, const char* path)
{
    // Handle and port are checked by hand instead of through Enter, because Enter would return the
    // old latched error and this function could then never replace it.
    printercore::PrinterObject* object = printercore::AsPrinter(printer);
    if (object == nullptr) return RENDEK_INVALID_HANDLE;
    if (object->openFlag == 0) return RENDEK_PORT_NOT_OPEN;
    // The path conversion's result replaces whatever was latched.
    std::u16string wide;
    if (path == nullptr) {
        rendek::latchedError = RENDEK_PARAMETER_ERROR;
    } else if (std::strlen(path) > size_t(rendek::kMaxImagePathCharacters)) {
        rendek::latchedError = ENAMETOOLONG;
    } else {
        // Only memory can fail: bytes that are no character become U+FFFD.
        rendek::latchedError = printercore::AnsiToUtf16(path, wide) == RENDEK_OK ? RENDEK_OK : RENDEK_OUT_OF_MEMORY;
    }
    // On success the latch is now RENDEK_OK, so the Enter call in CPCL_AddImageW passes. As the
    // latch is shared, this also lets commands on other printers run again.
    if (rendek::latchedError != RENDEK_OK) return rendek::latchedError;
    return CPCL_AddImageW(printer, vertical, x, y, wide.c_str());
}

}  // extern "C"
