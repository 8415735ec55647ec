// A two-entry update package (a 100-byte and a 3000-byte entry) into the virtual printer over
// loopback, paced as the window and tagsmith-cli run it: do "dfu", each header with its status,
// the data in chunks of 1024, the final status, one timer tick before each of these 7 steps.
// The floor is 100 ms before each header's status and the 7 ticks of 10 ms, 270 ms in all; the
// ratio of the measured time to that floor should stay close to 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "PrinterCMD.h"
#include "TransferPacing.h"
#include "UpdatePackage.h"
#include "mdlGlobal.h"
#include "PrinterBinding.h"
#include "virtual_printer.h"

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    constexpr double kFloorMs = 2 * PackageHeaderPauseMs;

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
    // Every step and the final poll wait one tick.
    const double floorMs = kFloorMs + static_cast<double>(layout.stepCount + 1) * TransferTickMs;

    double totalMs = 0;
    double worstMs = 0;
    double bestMs = 1e12;
    // Round -1 loads the printer library and is not counted.
    for (int round = -1; round < rounds; ++round) {
        UpdateLink link;
        const auto start = std::chrono::steady_clock::now();
        if (KeyDo(QString::fromLatin1(Key_dfu)) != 0 || TsplBinding().Open(CurPortString) != 0) {
            std::fprintf(stderr, "cannot reach %s\n", qUtf8Printable(CurPortString));
            return 1;
        }
        PackageUpdate update(package, link);
        const PackageStep step = RunPackageUpdate(update, link);
        TsplBinding().Close();
        const auto end = std::chrono::steady_clock::now();
        if (step.outcome != PackageOutcome::Success || printer.updatesCompleted() != round + 2) {
            std::fprintf(stderr, "round %d: the package failed (outcome %d, status %d)\n", round,
                         static_cast<int>(step.outcome), step.status);
            return 1;
        }
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        if (round < 0) continue;
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
        bestMs = std::min(bestMs, ms);
    }
    const double meanMs = totalMs / rounds;
    std::printf(
        "update package, entries of 100 and 3000 bytes over loopback, %d rounds: mean %.2f ms, best %.2f ms, "
        "worst %.2f ms, floor %.0f ms (2 x 100 ms and 7 ticks of 10 ms), ratio %.4f (best %.4f)\n",
        rounds, meanMs, bestMs, worstMs, floorMs, meanMs / floorMs, bestMs / floorMs);
    return 0;
}
