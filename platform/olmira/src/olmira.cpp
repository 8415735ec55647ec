// Olmira's exports: the shared printer object under the ESC library's names.
#include "olmira.h"
#include "printercore.h"

using printercore::AsPrinter;
using printercore::PrinterObject;

extern "C" {

// Plain C calls turn an opaque handle into a live printer object and hand the work to printercore,
// whose result codes come back unchanged. AsPrinter yields null for a handle that is not live, and
// the forwarded calls answer that with -6. A caller creates a printer, opens its port, transfers
// data, then destroys it.
OLMIRA_API int32_t PrinterCreator(void** printer, const char16_t* model)
{
    if (printer == nullptr) return OLMIRA_PARAMETER_ERROR;
    *printer = nullptr;
    char name[32];
    // The name is only checked, not kept: the new object does not depend on it.
    if (!printercore::ModelNameFromUtf16(model, name) || name[0] == '\0')
        return OLMIRA_UNKNOWN_MODEL;
    PrinterObject* object = printercore::NewPrinter(nullptr);
    if (object == nullptr) return OLMIRA_OUT_OF_MEMORY;
    *printer = object;
    return OLMIRA_OK;
}

OLMIRA_API int32_t PrinterDestroy(void* printer)
{
    PrinterObject* object = AsPrinter(printer);
    if (object == nullptr) return OLMIRA_INVALID_HANDLE;
    // Also destroys a port still held, so closing first is not required.
    printercore::DeletePrinter(object);
    return OLMIRA_OK;
}

OLMIRA_API int32_t PortOpen(void* printer, const char16_t* port)
{
    return printercore::OpenW(AsPrinter(printer), port);
}

OLMIRA_API int32_t PortClose(void* printer)
{
    // The port object stays held, but a second close returns -309.
    return printercore::Close(AsPrinter(printer));
}

OLMIRA_API int32_t WriteData(void* printer, const void* data, int32_t count)
{
    return printercore::Write(AsPrinter(printer), data, count);
}

OLMIRA_API int32_t ReadData(void* printer, void* buffer, int32_t size, int32_t* received)
{
    return printercore::Read(AsPrinter(printer), buffer, size, received);
}

OLMIRA_API int32_t ReadDataEOF(void* printer, void* buffer, int32_t start, int32_t size,
                               uint8_t begin, uint8_t end, int32_t* stored)
{
    // With start 10 and size 64, at most 54 bytes land from buffer[10] on; the begin byte is not
    // stored, the end byte is.
    return printercore::ReadUntil(AsPrinter(printer), buffer, start, size, begin, end, stored);
}

OLMIRA_API int32_t ReadDataWithin(void* printer, void* buffer, int32_t size, int32_t wait_ms,
                                  int32_t* received)
{
    return printercore::ReadWithin(AsPrinter(printer), buffer, size, wait_ms, received);
}

OLMIRA_API int32_t ReadDataEOFWithin(void* printer, void* buffer, int32_t start, int32_t size,
                                     uint8_t begin, uint8_t end, int32_t wait_ms,
                                     int32_t* stored)
{
    return printercore::ReadUntilWithin(AsPrinter(printer), buffer, start, size, begin, end,
                                        wait_ms, stored);
}

OLMIRA_API int32_t DiscardInput(void* printer, int32_t* discarded)
{
    return printercore::DiscardInput(AsPrinter(printer), discarded);
}

OLMIRA_API void SetPauseFunction(void (*pause)(int32_t milliseconds))
{
    // Process-wide, not per printer; of the reads here only ReadDataEOF pauses through it.
    printercore::SetPauseFunction(pause);
}

}  // extern "C"
