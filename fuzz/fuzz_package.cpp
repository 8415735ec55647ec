// Arbitrary bytes as an update package: the walk must never read past the end, must account
// for every byte of a package it accepts, and must refuse what it cannot walk; an accepted
// package is then streamed step by step to a library that takes every write, answers every
// status with 0, and checks that each write lies inside the package.
#include <cstdint>
#include <cstring>

#include "UiServices.h"
#include "UpdatePackage.h"
#include "PrinterBinding.h"
#include "TestState.h"

namespace {

struct Sink {
    static const QByteArray*& Package()
    {
        static const QByteArray* package = nullptr;
        return package;
    }
    static qint64& Written()
    {
        static qint64 written = 0;
        return written;
    }
    static int32_t Create(void** printer, const char16_t*)
    {
        static int object;
        *printer = &object;
        return 0;
    }
    static int32_t Ok(void*) { return 0; }
    static int32_t Open(void*, const char16_t*) { return 0; }
    static int32_t Write(void*, const void* data, int32_t count)
    {
        const QByteArray& package = *Package();
        const char* bytes = static_cast<const char*>(data);
        // Every write is the next stretch of the package, in order.
        if (count < 0 || bytes != package.constData() + Written() || Written() + count > package.size()) __builtin_trap();
        Written() += count;
        return 0;
    }
    static int32_t Read(void*, void* buffer, int32_t size, int32_t* received)
    {
        if (size > 0) *static_cast<uint8_t*>(buffer) = 0;
        *received = size > 0 ? 1 : 0;
        return 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        static StderrUiServices quiet;
        ResetTestState();
        SetUiServices(&quiet);
        SetUpdatePauseHook([](int) {});
        PrinterLibraryApi api;
        api.libraryName = "sink";
        api.create = &Sink::Create;
        api.destroy = &Sink::Ok;
        api.open = &Sink::Open;
        api.close = &Sink::Ok;
        api.write = &Sink::Write;
        api.read = &Sink::Read;
        TsplBinding().SetApi(api);
        TsplBinding().Create(QStringLiteral("RX100"));
        return true;
    }();
    (void)ready;
    const QByteArray package(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const PackageLayout layout = WalkPackage(package);
    if (!layout.Sendable()) {
        // The message names an entry the walk really reached.
        if (layout.entry < 0 || layout.entry > layout.entries.size() + 1) __builtin_trap();
        PackageDamageText(layout);
        return 0;
    }
    qint64 covered = 0;
    for (const PackageEntryInfo& entry : layout.entries) {
        if (entry.headerOffset != covered) __builtin_trap();
        covered += PackageHeaderSize + entry.size;
    }
    if (covered != package.size()) __builtin_trap();

    Sink::Package() = &package;
    Sink::Written() = 0;
    UpdateLink link;
    PackageUpdate update(package, link);
    PackageStep step = update.Step();
    while (step.outcome == PackageOutcome::Continue) step = update.Step();
    if (step.outcome != PackageOutcome::Success || Sink::Written() != package.size() ||
        update.StepsDone() != layout.stepCount)
        __builtin_trap();
    return 0;
}
