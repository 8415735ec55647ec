// The three printer libraries behind the bindings: Tarvek loaded at run time, Rendek and
// Olmira linked.
#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>
#include <vector>

#include "PrinterBinding.h"
#include "mdlGlobal.h"
#include "olmira.h"
#include "rendek.h"

namespace {

// Candidates for Tarvek: an explicit setting, beside the program or in ../lib, the library
// search path, and last the build tree.
std::vector<QString> TarvekCandidates()
{
    // LoadTarvek takes the first entry that loads, so the order here is the order of precedence.
    std::vector<QString> candidates;
    const QString fromEnvironment = qEnvironmentVariable("TAGSMITH_TARVEK_LIBRARY");
    if (!fromEnvironment.isEmpty()) candidates.push_back(fromEnvironment);
    // canonicalFilePath follows the link to the program's real file, so a start through a symbolic
    // link still looks beside the real binary. It is empty when the link cannot be resolved, and
    // then both folder candidates are left out.
    const QString programFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!programFolder.isEmpty()) {
        const QDir folder = QFileInfo(programFolder).dir();
        candidates.push_back(folder.filePath(QStringLiteral("libtarvek.so.1")));
        candidates.push_back(folder.filePath(QStringLiteral("../lib/libtarvek.so.1")));
    }
    // Without a slash in the name, dlopen searches the system library path; the two folder entries
    // hold a slash and are opened as plain paths.
    candidates.push_back(QStringLiteral("libtarvek.so.1"));
#ifdef TAGSMITH_TARVEK_BUILD_PATH
    candidates.push_back(QStringLiteral(TAGSMITH_TARVEK_BUILD_PATH));
#endif
    return candidates;
}

PrinterLibraryApi LoadTarvek()
{
    PrinterLibraryApi api;
    void* library = nullptr;
    // A candidate that fails just leads to the next. RTLD_NOW resolves the functions here, so a
    // library with unresolved ones counts as failed instead of breaking at a later call.
    for (const QString& candidate : TarvekCandidates()) {
        // Local scope: Tarvek's exports carry the same names as Rendek's.
        library = dlopen(candidate.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (library) break;
    }
    if (!library) return api;
    // dlsym gives null for an export that is not there, so a missing function shows up as a null
    // pointer and is judged below.
    auto symbol = [library](const char* name) { return dlsym(library, name); };
    api.create = reinterpret_cast<decltype(api.create)>(symbol("PrtPrinterCreatorW"));
    api.destroy = reinterpret_cast<decltype(api.destroy)>(symbol("PrtPrinterDestroy"));
    api.open = reinterpret_cast<decltype(api.open)>(symbol("PrtPortOpenW"));
    api.close = reinterpret_cast<decltype(api.close)>(symbol("PrtPortClose"));
    api.write = reinterpret_cast<decltype(api.write)>(symbol("PrtWriteData"));
    api.read = reinterpret_cast<decltype(api.read)>(symbol("PrtReadData"));
    api.readUntil = reinterpret_cast<decltype(api.readUntil)>(symbol("PrtReadDataEOF"));
    api.selfTest = reinterpret_cast<decltype(api.selfTest)>(symbol("TSPL_SelfTest"));
    api.serialNumber = reinterpret_cast<decltype(api.serialNumber)>(symbol("TSPL_GetSN"));
    // Optional: an older Tarvek without them gets the fixed pauses.
    api.readWithin = reinterpret_cast<decltype(api.readWithin)>(symbol("PrtReadDataWithin"));
    api.readUntilWithin = reinterpret_cast<decltype(api.readUntilWithin)>(symbol("PrtReadDataEOFWithin"));
    // Without these six the whole table is reset, so no half-filled one gets out. The other
    // pointers can be null even in a table that has a name. The library stays open because the
    // pointers lead into it.
    if (api.create && api.open && api.close && api.write && api.read && api.readUntil)
        api.libraryName = "Tarvek";
    else
        api = PrinterLibraryApi{};
    return api;
}

}  // namespace

PrinterLibraryApi TarvekApi()
{
    // The load runs once, on the first call, and its result is kept, a failed one too: setting the
    // environment variable later in the same run changes nothing.
    static const PrinterLibraryApi api = LoadTarvek();
    return api;
}

PrinterBinding& TsplBinding()
{
    static PrinterBinding binding(TarvekApi(), true);
    return binding;
}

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
    // The protocol is read anew on each call, so an exchange has to keep it unchanged from open to
    // close: opened under 3 and closed under 1, the close would go to the TSPL binding while the
    // port was opened on the CPCL one.
    switch (CurProtocol.load()) {
        case ProtocolEsc:
            return EscBinding();
        case ProtocolCpcl:
            return CpclBinding();
        default:
            return TsplBinding();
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
int32_t ProtocolReadAfter(int pauseMs, void* buffer, int32_t size, int32_t* received)
{
    return ProtocolBinding().ReadAfter(pauseMs, buffer, size, received);
}
int32_t ProtocolReadUntilAfter(int pauseMs, void* buffer, int32_t start, int32_t size, uint8_t begin, uint8_t end,
                               int32_t* stored)
{
    return ProtocolBinding().ReadUntilAfter(pauseMs, buffer, start, size, begin, end, stored);
}

PrinterLibraryApi OlmiraApi()
{
    // Olmira's function names lack the Prt prefix, so they can be linked beside Rendek's without a
    // clash.
    PrinterLibraryApi api;
    api.libraryName = "Olmira";
    api.create = PrinterCreator;
    api.destroy = PrinterDestroy;
    api.open = PortOpen;
    api.close = PortClose;
    api.write = WriteData;
    api.read = ReadData;
    api.readUntil = ReadDataEOF;
    api.readWithin = ReadDataWithin;
    api.readUntilWithin = ReadDataEOFWithin;
    return api;
}

PrinterBinding& EscBinding()
{
    static PrinterBinding binding(OlmiraApi(), false);
    return binding;
}
