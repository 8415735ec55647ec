// A firmware update of 64 KiB in packets of 4096 bytes into the virtual printer over loopback,
// paced as the window and tagsmith-cli run it (update-mode request, packet length, 16 packets
// with their answers, one timer tick before each packet). The floor is 4 s after the
// update-mode request, 1 s after each packet and the 16 ticks of 10 ms, 20.16 s in all; the
// ratio of the measured time to that floor should stay close to 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "FirmwareUpdate.h"
#include "TransferPacing.h"
#include "mdlGlobal.h"
#include "PrinterBinding.h"
#include "virtual_printer.h"

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    constexpr int kFileSize = 64 * 1024;
    constexpr int kPacketLength = 4096;
    constexpr double kFloorMs = UpdateModePauseMs + (kFileSize / kPacketLength) * (FirmwarePacketPauseMs + TransferTickMs);

    virtualprinter::Profile profile;
    profile.packLength = kPacketLength;
    virtualprinter::VirtualPrinter printer(profile);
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
    std::vector<uint8_t> body(kFileSize - 16);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    const std::vector<uint8_t> image = virtualprinter::MakeFirmwareImage(body, {9, 9, 9});
    const QByteArray file(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size()));

    double totalMs = 0;
    for (int round = 0; round < rounds; ++round) {
        UpdateLink link;
        const auto start = std::chrono::steady_clock::now();
        if (TsplBinding().Open(CurPortString) != 0) {
            std::fprintf(stderr, "cannot open %s\n", qUtf8Printable(CurPortString));
            return 1;
        }
        FirmwareUpdate update(file, CurPortString, link);
        const FirmwareStep step = RunFirmwareUpdate(update, link);
        TsplBinding().Close();
        const auto end = std::chrono::steady_clock::now();
        if (step.failure != FirmwareFailure::None || !step.finished || printer.updatesCompleted() != round + 1) {
            std::fprintf(stderr, "round %d: the update failed (failure %d, status %d)\n", round,
                         static_cast<int>(step.failure), step.status);
            return 1;
        }
        totalMs += std::chrono::duration<double, std::milli>(end - start).count();
    }
    const double meanMs = totalMs / rounds;
    std::printf(
        "firmware update, 64 KiB in 16 packets over loopback, %d round(s): mean %.1f ms, floor %.0f ms "
        "(4 s + 16 x (1 s + 10 ms)), ratio %.4f\n",
        rounds, meanMs, kFloorMs, meanMs / kFloorMs);
    return 0;
}
