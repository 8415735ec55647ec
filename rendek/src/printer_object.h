// Rendek's printer object: the shared printer object plus the CPCL command context.
#pragma once

#include <cstdint>

#include "printercore.h"

namespace rendek {

struct CommandContext {
    int32_t classCode = 0;
    char modelName[255] = {};
    uint32_t flags = 0;  // class code * 65536 + command-set flags of the class's first row
    // Allocated with std::calloc (so it may be grown with std::realloc); freed with std::free
    // together with the printer when ownsBuffer is 1.
    uint8_t* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t used = 0;
    uint8_t ownsBuffer = 0;
};

constexpr uint32_t kCpclFlag = 0x40;
constexpr uint32_t kInitialBufferSize = 256;

struct ModelRow {
    int32_t classCode;
    const char* brand;
    const char* modelName;
    const char* shortName;
    const char* description;
    uint32_t commandSetFlags;
    int32_t printWidth;
    int32_t identifier1;
    int32_t identifier2;
};

constexpr int kModelCount = 99;
extern const ModelRow kModelTable[kModelCount];

// The row whose model name equals name exactly (case-sensitive), or null.
const ModelRow* FindModel(const char* name);
// The first row of the table with the given class code (the row itself when it is the first).
const ModelRow& FirstRowOfClass(const ModelRow& row);

inline CommandContext* ContextOf(printercore::PrinterObject* printer)
{
    return static_cast<CommandContext*>(printer->commandContext);
}

}  // namespace rendek
