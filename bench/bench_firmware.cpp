// A firmware update of 64 KiB in packets of 4096 bytes into the virtual printer over loopback,
// paced as the window and tagsmith-cli run it (update-mode request, 4 s, packet length, 16
// packets with their answers, one timer tick before each packet). Set against the same update
// done bare (BareReplay.h: every request written as the printer took it and its answer waited
// for) plus the pauses the update must keep: the 4 s after the update-mode request and the 16
// ticks of 10 ms. The packets wait for their answers, not for fixed pauses, so what the tool
// adds to the link's own time shows in the ratio.
//
//   bench_firmware [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "BareReplay.h"
#include "FirmwareUpdate.h"
#include "PrinterBinding.h"
#include "TransferPacing.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    constexpr int kFileSize = 64 * 1024;
    constexpr int kPacketLength = 4096;
    constexpr double kPausesMs = UpdateModePauseMs + (kFileSize / kPacketLength) * TransferTickMs;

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
    double bareMs = 0;
    for (int round = 0; round < rounds; ++round) {
        UpdateLink link;
        const int before = printer.updatesCompleted();
        printer.clearTranscript();
        const auto start = bench::Clock::now();
        if (TsplBinding().Open(CurPortString) != 0) {
            std::fprintf(stderr, "cannot open %s\n", qUtf8Printable(CurPortString));
            return 1;
        }
        FirmwareUpdate update(file, CurPortString, link);
        const FirmwareStep step = RunFirmwareUpdate(update, link);
        TsplBinding().Close();
        const double ms = bench::MsSince(start);
        if (step.failure != FirmwareFailure::None || !step.finished || printer.updatesCompleted() != before + 1) {
            std::fprintf(stderr, "round %d: the update failed (failure %d, status %d)\n", round,
                         static_cast<int>(step.failure), step.status);
            return 1;
        }
        const double bare = bench::BareStreamReplayMs(printer, printer.transcript(), {server.port()});
        if (bare < 0 || printer.updatesCompleted() != before + 2) {
            std::fprintf(stderr, "round %d: the bare replay failed\n", round);
            return 1;
        }
        totalMs += ms;
        bareMs += bare;
    }
    const double meanMs = totalMs / rounds;
    const double floorMs = bareMs / rounds + kPausesMs;
    std::printf(
        "firmware update, 64 KiB in 16 packets over loopback, %d round(s): mean %.1f ms, floor %.1f ms "
        "(bare %.1f ms + 4 s + 16 x 10 ms), ratio %.4f\n",
        rounds, meanMs, floorMs, bareMs / rounds, meanMs / floorMs);
    return 0;
}
