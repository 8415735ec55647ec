// A two-entry update package (a 100-byte and a 3000-byte entry) into the virtual printer over
// loopback, paced as the window and tagsmith-cli run it: do "dfu", each header with its status,
// the data in chunks of 1024, the final status, one timer tick before each of these 7 steps.
// Set against the same package done bare (BareReplay.h: every request written as the printer
// took it and its answer waited for) plus the ticks before the 6 steps that send; the tick
// before the poll of the final status runs while the printer prepares it, so the bare form
// waits it after the last chunk and then for the status. The headers wait for their status,
// not for fixed pauses, so what the tool adds to the link's own time shows in the ratio.
//
//   bench_package [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "BareReplay.h"
#include "PrinterBinding.h"
#include "PrinterCMD.h"
#include "TransferPacing.h"
#include "UpdatePackage.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    virtualprinter::VirtualPrinter printer;
    virtualprinter::TcpServer server(printer);
    if (!server.Listen("127.0.0.1", 0)) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    CurPortString = QStringLiteral("NET,127.0.0.1:%1").arg(server.port());
    CurProtocol = ProtocolTspl;
    if (TsplBinding().Create(CurSdkModel) != 0) {
        std::fprintf(stderr, "cannot create the printer object\n");
        return 1;
    }
    const auto bytes = [](size_t size) {
        std::vector<uint8_t> data(size);
        for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 13 + 5);
        return data;
    };
    const std::vector<uint8_t> made = virtualprinter::MakePackage(
        {{2, "FONT", "1.0.0", bytes(100)}, {1, "FIRMWARE", "5.0.1", bytes(3000)}});
    const QByteArray package(reinterpret_cast<const char*>(made.data()), static_cast<qsizetype>(made.size()));
    const PackageLayout layout = WalkPackage(package);
    const double ticksMs = static_cast<double>(layout.stepCount) * TransferTickMs;

    double totalMs = 0;
    double bareMs = 0;
    double worstMs = 0;
    double bestMs = 1e12;
    // Round -1 loads the printer library and is not counted.
    for (int round = -1; round < rounds; ++round) {
        UpdateLink link;
        const int before = printer.updatesCompleted();
        printer.clearTranscript();
        const auto start = bench::Clock::now();
        if (KeyDo(QString::fromLatin1(Key_dfu)) != 0 || TsplBinding().Open(CurPortString) != 0) {
            std::fprintf(stderr, "cannot reach %s\n", qUtf8Printable(CurPortString));
            return 1;
        }
        PackageUpdate update(package, link);
        const PackageStep step = RunPackageUpdate(update, link);
        TsplBinding().Close();
        const double ms = bench::MsSince(start);
        if (step.outcome != PackageOutcome::Success || printer.updatesCompleted() != before + 1) {
            std::fprintf(stderr, "round %d: the package failed (outcome %d, status %d)\n", round,
                         static_cast<int>(step.outcome), step.status);
            return 1;
        }
        if (round < 0) continue;
        const double bare = bench::BareStreamReplayMs(printer, printer.transcript(), {server.port()}, TransferTickMs);
        if (bare < 0 || printer.updatesCompleted() != before + 2) {
            std::fprintf(stderr, "round %d: the bare replay failed\n", round);
            return 1;
        }
        totalMs += ms;
        bareMs += bare;
        worstMs = std::max(worstMs, ms);
        bestMs = std::min(bestMs, ms);
    }
    const double meanMs = totalMs / rounds;
    const double floorMs = bareMs / rounds + ticksMs;
    std::printf(
        "update package, entries of 100 and 3000 bytes over loopback, %d rounds: mean %.2f ms, best %.2f ms, "
        "worst %.2f ms, floor %.2f ms (bare %.2f ms + %d ticks of 10 ms), ratio %.4f (best %.4f)\n",
        rounds, meanMs, bestMs, worstMs, floorMs, bareMs / rounds, layout.stepCount, meanMs / floorMs,
        bestMs / floorMs);
    return 0;
}
