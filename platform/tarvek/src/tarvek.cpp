// Tarvek's exports: the shared printer object plus the TSPL self test and serial number.
#include <cstring>
#include <string>

#include "printercore.h"
#include "tarvek.h"

using printercore::AsPrinter;
using printercore::PrinterObject;

namespace {

// TSPL_GetSN clears this many bytes in the caller's buffer, so raising it would overrun callers
// that allocate the documented 32.
constexpr int32_t kSerialNumberSize = 32;
// Room for the whole reply line, its '\n' included. A line that fills this without a '\n' ends in
// TARVEK_BUFFER_TOO_SMALL.
constexpr int32_t kSerialReplySize = 256;

// The model name is only checked for being non-empty; it is neither stored nor passed on. *printer
// is nulled before that check, so a refused name can't leave an old pointer behind.
int32_t Create(void** printer, const char* model)
{
    if (printer == nullptr) return TARVEK_PARAMETER_ERROR;
    *printer = nullptr;
    if (model == nullptr || model[0] == '\0') return TARVEK_UNKNOWN_MODEL;
    PrinterObject* object = printercore::NewPrinter(nullptr);
    if (object == nullptr) return TARVEK_OUT_OF_MEMORY;
    *printer = object;
    return TARVEK_OK;
}

}  // namespace

extern "C" {

TARVEK_API int32_t PrtPrinterCreatorA(void** printer, const char* model)
{
    return Create(printer, model);
}

// Converts the name, then shares Create with the A form. *printer is nulled here as well, because
// a failed conversion returns before Create runs.
TARVEK_API int32_t PrtPrinterCreatorW(void** printer, const char16_t* model)
{
    if (printer == nullptr) return TARVEK_PARAMETER_ERROR;
    *printer = nullptr;
    // 31 bytes of converted name plus the terminating zero.
    char name[32];
    if (!printercore::ModelNameFromUtf16(model, name)) return TARVEK_UNKNOWN_MODEL;
    return Create(printer, name);
}

TARVEK_API int32_t PrtPrinterDestroy(void* printer)
{
    PrinterObject* object = AsPrinter(printer);
    if (object == nullptr) return TARVEK_INVALID_HANDLE;
    printercore::DeletePrinter(object);
    return TARVEK_OK;
}

TARVEK_API int32_t PrtPortOpenA(void* printer, const char* port)
{
    PrinterObject* object = AsPrinter(printer);
    if (object == nullptr) return TARVEK_INVALID_HANDLE;
    // Must come before Open, which would otherwise destroy the port object that is still in use.
    if (object->openFlag != 0) return TARVEK_ALREADY_OPEN;
    return printercore::Open(object, port);
}

TARVEK_API int32_t PrtPortOpenW(void* printer, const char16_t* port)
{
    PrinterObject* object = AsPrinter(printer);
    if (object == nullptr) return TARVEK_INVALID_HANDLE;
    if (object->openFlag != 0) return TARVEK_ALREADY_OPEN;
    return printercore::OpenW(object, port);
}

TARVEK_API int32_t PrtPortClose(void* printer)
{
    return printercore::Close(AsPrinter(printer));
}

TARVEK_API int32_t PrtWriteData(void* printer, const void* data, int32_t count)
{
    return printercore::Write(AsPrinter(printer), data, count);
}

TARVEK_API int32_t PrtReadData(void* printer, void* buffer, int32_t size, int32_t* received)
{
    return printercore::Read(AsPrinter(printer), buffer, size, received);
}

TARVEK_API int32_t PrtReadDataEOF(void* printer, void* buffer, int32_t start, int32_t size,
                                  uint8_t begin, uint8_t end, int32_t* stored)
{
    return printercore::ReadUntil(AsPrinter(printer), buffer, start, size, begin, end, stored);
}

TARVEK_API int32_t PrtReadDataWithin(void* printer, void* buffer, int32_t size, int32_t wait_ms,
                                     int32_t* received)
{
    return printercore::ReadWithin(AsPrinter(printer), buffer, size, wait_ms, received);
}

TARVEK_API int32_t PrtReadDataEOFWithin(void* printer, void* buffer, int32_t start, int32_t size,
                                        uint8_t begin, uint8_t end, int32_t wait_ms,
                                        int32_t* stored)
{
    return printercore::ReadUntilWithin(AsPrinter(printer), buffer, start, size, begin, end,
                                        wait_ms, stored);
}

TARVEK_API int32_t PrtDiscardInput(void* printer, int32_t* discarded)
{
    return printercore::DiscardInput(AsPrinter(printer), discarded);
}

// Success means only that the command was written; no reply is read.
TARVEK_API int32_t TSPL_SelfTest(void* printer)
{
    PrinterObject* object = AsPrinter(printer);
    if (object == nullptr) return TARVEK_INVALID_HANDLE;
    static constexpr char kCommand[] = "SELFTEST\r\n";
    // The - 1 leaves out the literal's terminating zero, so 10 bytes are sent.
    return printercore::Write(object, kCommand, sizeof kCommand - 1);
}

// Sends the request, collects one line in a local buffer, then copies it without its line ending.
// The caller's buffer receives characters only after both steps succeed.
TARVEK_API int32_t TSPL_GetSN(void* printer, char* buffer)
{
    PrinterObject* object = AsPrinter(printer);
    if (object == nullptr) return TARVEK_INVALID_HANDLE;
    if (buffer == nullptr) return TARVEK_PARAMETER_ERROR;
    // Clearing before any I/O leaves an empty string when the write or read fails, and supplies
    // the terminator for the copy below.
    std::memset(buffer, 0, kSerialNumberSize);
    static constexpr char kCommand[] = "ZZZGETSN\r\n";
    int32_t result = printercore::Write(object, kCommand, sizeof kCommand - 1);
    if (result != TARVEK_OK) return result;
    char reply[kSerialReplySize] = {};
    int32_t stored = 0;
    // A begin byte of 0 skips nothing, so storing starts with the first byte that arrives.
    result = printercore::ReadUntil(object, reply, 0, sizeof reply, 0, '\n', &stored);
    if (result != TARVEK_OK) return result;
    int32_t length = 0;
    // Stopping at 31 characters keeps buffer[31] zero. For the reply "AB12\r\n", stored is 6, four
    // characters are copied and buffer[4] onward stays zero.
    for (int32_t i = 0; i < stored && length < kSerialNumberSize - 1; ++i)
        if (reply[i] != '\r' && reply[i] != '\n') buffer[length++] = reply[i];
    return TARVEK_OK;
}

// Takes no printer handle, so the setting isn't tied to one object; it also affects TSPL_GetSN,
// which reads through ReadUntil.
TARVEK_API void PrtSetPauseFunction(void (*pause)(int32_t milliseconds))
{
    printercore::SetPauseFunction(pause);
}

}  // extern "C"
