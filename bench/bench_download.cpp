// 256 KiB through the threaded download driver into the virtual printer over loopback TCP:
// start request, "OK", 256 blocks with their acknowledgements. The fixed pauses of the blocks
// add up to 256 × 20 ms; the ratio of the measured block transfer to that floor should stay
// close to 1 (goal: at most 1.05).
#include <QCoreApplication>
#include <chrono>
#include <cstdio>

#include "DownloadEngine.h"
#include "PrinterCMD.h"
#include "mdlGlobal.h"
#include "PrinterBinding.h"
#include "virtual_printer.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    constexpr int kBytes = 256 * 1024;
    const double floorMs = 20.0 * DownloadBlockCount(kBytes);

    virtualprinter::VirtualPrinter printer;
    virtualprinter::TcpServer server(printer);
    if (!server.Listen("127.0.0.1", 0)) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    CurPortString = QStringLiteral("NET,127.0.0.1:%1").arg(server.port());
    if (TsplBinding().Create(CurSdkModel) != 0 || !AcquirePort()) {
        std::fprintf(stderr, "cannot open the printer\n");
        return 1;
    }
    QByteArray data(kBytes, '\0');
    for (int i = 0; i < kBytes; ++i) data[i] = static_cast<char>(i * 31 + 7);
    KeyDoArgs(QString::fromLatin1(Key_download), QString::fromLatin1(Key_bitmaps), QStringLiteral("E_BENCH.GRF"));
    if (!AwaitDownloadStart()) {
        std::fprintf(stderr, "the printer did not answer OK\n");
        return 1;
    }
    DownloadTransfer transfer;
    transfer.Reset(data);
    const auto start = std::chrono::steady_clock::now();
    const TransferOutcome outcome = RunBlockTransfer(transfer, DownloadDriver::Threaded);
    const auto end = std::chrono::steady_clock::now();
    ReleasePort();
    const auto stored = printer.storedFile("bitmaps", "E_BENCH.GRF");
    if (outcome != TransferOutcome::Completed || !stored || stored->size() != static_cast<size_t>(kBytes)) {
        std::fprintf(stderr, "the transfer failed\n");
        return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(end - start).count();
    std::printf("256 KiB threaded download over loopback: %d blocks in %.1f ms, floor %.0f ms, ratio %.3f (goal <= 1.05)\n",
                transfer.blockCount, ms, floorMs, ms / floorMs);
    return 0;
}
