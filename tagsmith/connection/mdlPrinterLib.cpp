/*
 * Sends each printer operation to the binding that fits the current protocol. The Protocol
 * functions ask ProtocolBinding for that binding on each call and hand its result back unchanged,
 * so what they share is CurProtocol and the printer object held by the chosen binding. The CPCL
 * binding is built on first use from Rendek's linked functions.
 */
#include "mdlPrinterLib.h"

#include "mdlGlobal.h"
#include "mdlPrinterLib_ESC.h"
#include "rendek.h"

PrinterLibraryApi RendekApi()
{
    PrinterLibraryApi api;
    api.libraryName = "Rendek";
    api.create = PrtPrinterCreatorW;
    api.destroy = PrtPrinterDestroy;
    api.open = PrtPortOpenW;
    api.close = PrtPortClose;
    api.write = PrtWriteData;
    api.read = PrtReadData;
    api.readUntil = PrtReadDataEOF;
    return api;
}

PrinterBinding& CpclBinding()
{
    static PrinterBinding binding(RendekApi(), false);
    return binding;
}

PrinterBinding& ProtocolBinding()
{
    // A printer object created under one protocol does not serve another: after a switch from 3 to
    // 0, Open reaches the ESC binding's own slot.
    switch (CurProtocol.load()) {
    case ProtocolEsc: return EscBinding();
    case ProtocolCpcl: return CpclBinding();
    default: return TsplBinding();
    }
}

int32_t ProtocolCreate(const QString& model) { return ProtocolBinding().Create(model); }
void ProtocolRelease() { ProtocolBinding().Release(); }
int32_t ProtocolOpen(const QString& port) { return ProtocolBinding().Open(port); }
int32_t ProtocolClose() { return ProtocolBinding().Close(); }
int32_t ProtocolWrite(const void* data, int32_t count) { return ProtocolBinding().Write(data, count); }
int32_t ProtocolRead(void* buffer, int32_t size, int32_t* received)
{
    return ProtocolBinding().Read(buffer, size, received);
}
int32_t ProtocolReadUntil(void* buffer, int32_t start, int32_t size, uint8_t begin, uint8_t end, int32_t* stored)
{
    return ProtocolBinding().ReadUntil(buffer, start, size, begin, end, stored);
}
