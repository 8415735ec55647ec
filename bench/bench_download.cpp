// 256 KiB through the threaded download driver into the virtual printer over loopback TCP: the
// start request, its "OK", 256 blocks with their acknowledgements. Set against the same
// download done bare (BareReplay.h): each request and block written as the printer took it and
// its answer waited for. The blocks wait for their acknowledgements, not for fixed pauses,
// so what the driver adds to the link's own time shows in the ratio (goal: at most 1.05).
//
//   bench_download [rounds]
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "BareReplay.h"
#include "DownloadEngine.h"
#include "PrinterBinding.h"
#include "PrinterCMD.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    constexpr int kBytes = 256 * 1024;

    virtualprinter::VirtualPrinter printer;
    virtualprinter::TcpServer server(printer);
    if (!server.Listen("127.0.0.1", 0)) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    CurPortString = QStringLiteral("NET,127.0.0.1:%1").arg(server.port());
    if (TsplBinding().Create(CurSdkModel) != 0) {
        std::fprintf(stderr, "cannot create the printer object\n");
        return 1;
    }
    QByteArray data(kBytes, '\0');
    for (int i = 0; i < kBytes; ++i) data[i] = static_cast<char>(i * 31 + 7);

    double totalMs = 0;
    double bareMs = 0;
    int blocks = 0;
    // Round -1 warms up and is not counted.
    for (int round = -1; round < rounds; ++round) {
        const QString name = QStringLiteral("E_BENCH%1.GRF").arg(round + 1);
        printer.clearTranscript();
        const auto start = bench::Clock::now();
        if (!AcquirePort()) {
            std::fprintf(stderr, "cannot open the printer\n");
            return 1;
        }
        KeyDoArgs(QString::fromLatin1(Key_download), QString::fromLatin1(Key_bitmaps), name);
        DownloadTransfer transfer;
        TransferOutcome outcome = TransferOutcome::IoError;
        if (AwaitDownloadStart()) {
            transfer.Reset(data);
            outcome = RunBlockTransfer(transfer, DownloadDriver::Threaded);
        }
        ReleasePort();
        const double ms = bench::MsSince(start);
        const auto stored = printer.storedFile("bitmaps", name.toStdString());
        if (outcome != TransferOutcome::Completed || !stored || stored->size() != static_cast<size_t>(kBytes)) {
            std::fprintf(stderr, "round %d: the transfer failed\n", round);
            return 1;
        }
        if (round < 0) continue;
        const double bare = bench::BareStreamReplayMs(printer, printer.transcript(), {server.port()});
        if (bare < 0) {
            std::fprintf(stderr, "round %d: the bare replay failed\n", round);
            return 1;
        }
        totalMs += ms;
        bareMs += bare;
        blocks = transfer.blockCount;
    }
    const double meanMs = totalMs / rounds;
    const double floorMs = bareMs / rounds;
    std::printf(
        "256 KiB threaded download over loopback, %d rounds: start and %d blocks in %.2f ms, bare %.2f ms, ratio %.3f "
        "(goal <= 1.05)\n",
        rounds, blocks, meanMs, floorMs, meanMs / floorMs);
    return 0;
}
