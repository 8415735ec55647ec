// Reading a 256-byte reply with ReadExact from the virtual printer over loopback. The request
// is followed by the protocol's own 200 ms pause, after which the bytes are already there, so
// ReadExact must add nothing: the ratio of the measured time to that floor should be ~1.00.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Pause.h"
#include "PrinterBinding.h"
#include "ParameterBlock.h"
#include "virtual_printer.h"

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    constexpr int kProtocolPauseMs = 200;

    virtualprinter::VirtualPrinter printer;
    virtualprinter::TcpServer server(printer);
    if (!server.Listen("127.0.0.1", 0)) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    PrinterBinding& binding = TsplBinding();
    if (binding.Create(QStringLiteral("RX100")) != 0 ||
        binding.Open(QStringLiteral("NET,127.0.0.1:%1").arg(server.port())) != 0) {
        std::fprintf(stderr, "cannot open the virtual printer\n");
        return 1;
    }

    const char request[] = {0x12, 0x62};  // block read, non-TSPL form
    std::vector<uint8_t> block(256);
    double totalMs = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        binding.Write(request, 2);
        Pause(kProtocolPauseMs);
        int32_t received = 0;
        binding.ReadExact(block.data(), 256, &received, 100, 2);
        const auto end = std::chrono::steady_clock::now();
        if (received != 256) {
            std::fprintf(stderr, "round %d: %d bytes\n", round, received);
            return 1;
        }
        totalMs += std::chrono::duration<double, std::milli>(end - start).count();
    }
    binding.Close();
    const double meanMs = totalMs / rounds;
    std::printf("ReadExact of 256 bytes over loopback: mean %.2f ms, floor %d ms, ratio %.3f\n", meanMs,
                kProtocolPauseMs, meanMs / kProtocolPauseMs);
    return 0;
}
