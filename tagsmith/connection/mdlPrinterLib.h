// The CPCL binding (Rendek) and the protocol-switched operations, which pick the binding of
// the current protocol: 0 the ESC binding, 3 the CPCL binding, every other code the TSPL one.
#pragma once

#include "mdlPrinterLib_TSPL.h"

PrinterBinding& CpclBinding();
PrinterLibraryApi RendekApi();

// The binding for CurProtocol.
PrinterBinding& ProtocolBinding();

int32_t ProtocolCreate(const QString& model);
void ProtocolRelease();
int32_t ProtocolOpen(const QString& port);
int32_t ProtocolClose();
int32_t ProtocolWrite(const void* data, int32_t count);
int32_t ProtocolRead(void* buffer, int32_t size, int32_t* received);
int32_t ProtocolReadUntil(void* buffer, int32_t start, int32_t size, uint8_t begin, uint8_t end,
                          int32_t* stored);
