// The three printer libraries behind the bindings: Tarvek and Rendek loaded at run time, on
// first use, Olmira linked.
#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>
#include <vector>

#include "PrinterBinding.h"
#include "mdlGlobal.h"
#include "olmira.h"

// The build tree's libraries, the last place looked (set by the build).
#ifndef TAGSMITH_TARVEK_BUILD_PATH
#define TAGSMITH_TARVEK_BUILD_PATH nullptr
#endif
#ifndef TAGSMITH_RENDEK_BUILD_PATH
#define TAGSMITH_RENDEK_BUILD_PATH nullptr
#endif

namespace {

// Candidates for a printer library: an explicit setting (when the library has one), beside the
// program or in ../lib, the library search path, and last the build tree.
std::vector<QString> LibraryCandidates(const char* environmentName, const QString& fileName, const char* buildPath)
{
    std::vector<QString> candidates;
    const QString fromEnvironment = environmentName ? qEnvironmentVariable(environmentName) : QString();
    if (!fromEnvironment.isEmpty()) candidates.push_back(fromEnvironment);
    const QString programFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!programFolder.isEmpty()) {
        const QDir folder = QFileInfo(programFolder).dir();
        candidates.push_back(folder.filePath(fileName));
        candidates.push_back(folder.filePath(QStringLiteral("../lib/") + fileName));
    }
    candidates.push_back(fileName);
    if (buildPath) candidates.push_back(QString::fromUtf8(buildPath));
    return candidates;
}

// The first candidate that loads; null when none does.
void* OpenLibrary(const std::vector<QString>& candidates)
{
    for (const QString& candidate : candidates) {
        // Local scope: Tarvek's exports carry the same names as Rendek's.
        if (void* library = dlopen(candidate.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL)) return library;
    }
    return nullptr;
}

// The calls both libraries have; false when one is missing.
bool TakeCommonCalls(void* library, PrinterLibraryApi& api)
{
    auto symbol = [library](const char* name) { return dlsym(library, name); };
    api.create = reinterpret_cast<decltype(api.create)>(symbol("PrtPrinterCreatorW"));
    api.destroy = reinterpret_cast<decltype(api.destroy)>(symbol("PrtPrinterDestroy"));
    api.open = reinterpret_cast<decltype(api.open)>(symbol("PrtPortOpenW"));
    api.close = reinterpret_cast<decltype(api.close)>(symbol("PrtPortClose"));
    api.write = reinterpret_cast<decltype(api.write)>(symbol("PrtWriteData"));
    api.read = reinterpret_cast<decltype(api.read)>(symbol("PrtReadData"));
    api.readUntil = reinterpret_cast<decltype(api.readUntil)>(symbol("PrtReadDataEOF"));
    return api.create && api.open && api.close && api.write && api.read && api.readUntil;
}

PrinterLibraryApi LoadTarvek()
{
    PrinterLibraryApi api;
    void* library = OpenLibrary(
        LibraryCandidates("TAGSMITH_TARVEK_LIBRARY", QStringLiteral("libtarvek.so.1"), TAGSMITH_TARVEK_BUILD_PATH));
    if (!library) return api;
    if (!TakeCommonCalls(library, api)) return PrinterLibraryApi{};
    api.selfTest = reinterpret_cast<decltype(api.selfTest)>(dlsym(library, "TSPL_SelfTest"));
    api.serialNumber = reinterpret_cast<decltype(api.serialNumber)>(dlsym(library, "TSPL_GetSN"));
    // Optional: an older Tarvek without them gets the fixed pauses.
    api.readWithin = reinterpret_cast<decltype(api.readWithin)>(dlsym(library, "PrtReadDataWithin"));
    api.readUntilWithin = reinterpret_cast<decltype(api.readUntilWithin)>(dlsym(library, "PrtReadDataEOFWithin"));
    api.discardInput = reinterpret_cast<decltype(api.discardInput)>(dlsym(library, "PrtDiscardInput"));
    api.libraryName = "Tarvek";
    return api;
}

// Rendek and the picture libraries it needs are loaded only by a run that talks to a CPCL
// printer: most command-line runs never do, and loading them was a sixth of their start-up.
PrinterLibraryApi LoadRendek()
{
    PrinterLibraryApi api;
    void* library = OpenLibrary(LibraryCandidates(nullptr, QStringLiteral("librendek.so.1"), TAGSMITH_RENDEK_BUILD_PATH));
    if (!library || !TakeCommonCalls(library, api)) return PrinterLibraryApi{};
    api.readWithin = reinterpret_cast<decltype(api.readWithin)>(dlsym(library, "PrtReadDataWithin"));
    api.readUntilWithin = reinterpret_cast<decltype(api.readUntilWithin)>(dlsym(library, "PrtReadDataEOFWithin"));
    api.discardInput = reinterpret_cast<decltype(api.discardInput)>(dlsym(library, "PrtDiscardInput"));
    api.libraryName = "Rendek";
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
    static const PrinterLibraryApi api = LoadRendek();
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
    api.discardInput = DiscardInput;
    return api;
}

PrinterBinding& EscBinding()
{
    static PrinterBinding binding(OlmiraApi(), false);
    return binding;
}
