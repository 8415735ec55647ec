// Rendek's printer object exports: creation for a model of the table, port handling, reads.
#include <cstdlib>
#include <cstring>
#include <new>

#include "printer_object.h"
#include "rendek.h"

using printercore::AsPrinter;
using printercore::PrinterObject;

namespace rendek {
namespace {

// Builds the context from the first row of the matched model's class, so models sharing a class
// code get the same name and flags. A null answer means an allocation failed, and nothing is left
// allocated then.
CommandContext* NewCommandContext(const ModelRow& matched)
{
    const ModelRow& first = FirstRowOfClass(matched);
    auto* context = new (std::nothrow) CommandContext;
    if (context == nullptr) return nullptr;
    context->buffer = static_cast<uint8_t*>(std::calloc(kInitialBufferSize, 1));
    if (context->buffer == nullptr) {
        delete context;
        return nullptr;
    }
    // Class code 2 with command-set flags 0x40 gives flags 0x00020040 below; class code -1 gives
    // 0xFFFF0040.
    context->classCode = first.classCode;
    // Copies at most 254 characters. The array starts zeroed, so its last byte stays 0 and a
    // longer name is cut but still terminated.
    std::strncpy(context->modelName, first.modelName, sizeof context->modelName - 1);
    // Unsigned arithmetic: the generic class -1 wraps as intended.
    context->flags = static_cast<uint32_t>(first.classCode) * 65536u + first.commandSetFlags;
    context->capacity = kInitialBufferSize;
    context->used = 0;
    context->ownsBuffer = 1;
    return context;
}

// Accepts null. The buffer came from calloc and needs free, while the struct came from new and
// needs delete; a buffer with ownsBuffer 0 is left alone.
void FreeCommandContext(CommandContext* context)
{
    if (context == nullptr) return;
    if (context->ownsBuffer != 0) std::free(context->buffer);
    delete context;
}

// Clears the caller's pointer before looking up the model, so every failure after the null check
// leaves null there.
int32_t Create(void** printer, const char* model)
{
    if (printer == nullptr) return RENDEK_PARAMETER_ERROR;
    *printer = nullptr;
    const ModelRow* row = FindModel(model);
    if (row == nullptr) return RENDEK_UNKNOWN_MODEL;
    CommandContext* context = NewCommandContext(*row);
    if (context == nullptr) return RENDEK_OUT_OF_MEMORY;
    PrinterObject* object = printercore::NewPrinter(context);
    // Without an object nobody else holds the context, so it is released here.
    if (object == nullptr) {
        FreeCommandContext(context);
        return RENDEK_OUT_OF_MEMORY;
    }
    *printer = object;
    return RENDEK_OK;
}

}  // namespace
}  // namespace rendek

extern "C" {

RENDEK_API int32_t PrtPrinterCreatorA(void** printer, const char* model)
{
    return rendek::Create(printer, model);
}

RENDEK_API int32_t PrtPrinterCreatorW(void** printer, const char16_t* model)
{
    // Tested here as well as in Create, because the pointer is written before Create runs.
    if (printer == nullptr) return RENDEK_PARAMETER_ERROR;
    *printer = nullptr;
    char name[32];
    // A name the conversion refuses gets the same answer as one that is not in the table.
    if (!printercore::ModelNameFromUtf16(model, name)) return RENDEK_UNKNOWN_MODEL;
    return rendek::Create(printer, name);
}

// Folds every error into null, so the caller cannot tell an unknown model from a lack of memory.
RENDEK_API void* PrtPrinterCreatorS(const char* model)
{
    void* printer = nullptr;
    return rendek::Create(&printer, model) == RENDEK_OK ? printer : nullptr;
}

RENDEK_API int32_t PrtPrinterDestroy(void* printer)
{
    PrinterObject* object = AsPrinter(printer);
    if (object == nullptr) return RENDEK_INVALID_HANDLE;
    // The context is reached through the object, so it has to go first. Clearing the pointer then
    // keeps DeletePrinter from seeing freed memory.
    rendek::FreeCommandContext(rendek::ContextOf(object));
    object->commandContext = nullptr;
    printercore::DeletePrinter(object);
    return RENDEK_OK;
}

// This and the port and data exports below add no checks of their own: printercore receives
// whatever AsPrinter gives and supplies the result.
RENDEK_API int32_t PrtPortOpenA(void* printer, const char* port)
{
    return printercore::Open(AsPrinter(printer), port);
}

RENDEK_API int32_t PrtPortOpenW(void* printer, const char16_t* port)
{
    return printercore::OpenW(AsPrinter(printer), port);
}

RENDEK_API int32_t PrtPortClose(void* printer)
{
    return printercore::Close(AsPrinter(printer));
}

RENDEK_API int32_t PrtWriteData(void* printer, const void* data, int32_t count)
{
    return printercore::Write(AsPrinter(printer), data, count);
}

RENDEK_API int32_t PrtReadData(void* printer, void* buffer, int32_t size, int32_t* received)
{
    return printercore::Read(AsPrinter(printer), buffer, size, received);
}

RENDEK_API int32_t PrtReadDataEOF(void* printer, void* buffer, int32_t start, int32_t size,
                                  uint8_t begin, uint8_t end, int32_t* stored)
{
    return printercore::ReadUntil(AsPrinter(printer), buffer, start, size, begin, end, stored);
}

RENDEK_API int32_t PrtReadDataWithin(void* printer, void* buffer, int32_t size, int32_t wait_ms,
                                     int32_t* received)
{
    return printercore::ReadWithin(AsPrinter(printer), buffer, size, wait_ms, received);
}

RENDEK_API int32_t PrtReadDataEOFWithin(void* printer, void* buffer, int32_t start, int32_t size,
                                        uint8_t begin, uint8_t end, int32_t wait_ms,
                                        int32_t* stored)
{
    return printercore::ReadUntilWithin(AsPrinter(printer), buffer, start, size, begin, end,
                                        wait_ms, stored);
}

RENDEK_API int32_t PrtDiscardInput(void* printer, int32_t* discarded)
{
    return printercore::DiscardInput(AsPrinter(printer), discarded);
}

// Takes no printer handle, so the setting is not tied to one printer object.
RENDEK_API void PrtSetPauseFunction(void (*pause)(int32_t milliseconds))
{
    printercore::SetPauseFunction(pause);
}

}  // extern "C"
