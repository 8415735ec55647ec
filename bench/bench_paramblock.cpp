// A whole parameter block read (open, request, the block, checks, close) from the virtual
// printer over loopback, set against the same exchange done bare: the request written and the
// 256 bytes waited for on a connection of its own (BareReplay.h). The block read waits for its
// answer, not for fixed pauses, so everything the tool adds to the link's own time (its
// connection set-up, the check for stale input, the reads, the checks) shows in the ratio.
//
//   bench_paramblock [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "BareReplay.h"
#include "ParameterBlock.h"
#include "PrinterBinding.h"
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
    if (TsplBinding().Create(CurSdkModel) != 0) {
        std::fprintf(stderr, "cannot create the printer object\n");
        return 1;
    }

    double totalMs = 0;
    double worstMs = 0;
    double bareMs = 0;
    // Round -1 loads the printer library and is not counted.
    for (int round = -1; round < rounds; ++round) {
        ParameterBlock block{};
        QString text;
        printer.clearTranscript();
        const auto start = bench::Clock::now();
        const bool ok = ReadParameterBlock(block, text);
        const double ms = bench::MsSince(start);
        if (!ok) {
            std::fprintf(stderr, "round %d: %s (code %d)\n", round, qUtf8Printable(text), LastResult.load());
            return 1;
        }
        if (round < 0) continue;
        const double bare = bench::BareStreamReplayMs(printer, printer.transcript(), {server.port()});
        if (bare < 0) {
            std::fprintf(stderr, "round %d: the bare replay failed\n", round);
            return 1;
        }
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
        bareMs += bare;
    }
    const double meanMs = totalMs / rounds;
    const double floorMs = bareMs / rounds;
    std::printf("ReadParameterBlock over loopback, %d rounds: mean %.3f ms, worst %.3f ms, bare %.3f ms, ratio %.3f%s\n",
                rounds, meanMs, worstMs, floorMs, meanMs / floorMs, meanMs / floorMs > 1.05 ? " (above 1.05)" : "");
    return 0;
}
