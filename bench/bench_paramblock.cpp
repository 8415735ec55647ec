// A whole parameter block read (open, request, 200 ms, ReadExact, 50 ms, checks, close) from
// the virtual printer over loopback. The mandated pauses add up to 250 ms; everything else
// (connection set-up, transfer, the reads) should add little: the ratio of the measured time to
// that floor should stay close to 1.
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include "mdlGlobal.h"
#include "PrinterBinding.h"
#include "ParameterBlock.h"
#include "virtual_printer.h"

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    constexpr double kFloorMs = 250.0;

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
    for (int round = 0; round < rounds; ++round) {
        ParameterBlock block{};
        QString text;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = ReadParameterBlock(block, text);
        const auto end = std::chrono::steady_clock::now();
        if (!ok) {
            std::fprintf(stderr, "round %d: %s (code %d)\n", round, qUtf8Printable(text), LastResult.load());
            return 1;
        }
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
    }
    const double meanMs = totalMs / rounds;
    std::printf("ReadParameterBlock over loopback, %d rounds: mean %.2f ms, worst %.2f ms, floor %.0f ms, ratio %.3f\n",
                rounds, meanMs, worstMs, kFloorMs, meanMs / kFloorMs);
    return 0;
}
