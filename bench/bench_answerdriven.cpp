// Answer-driven exchanges over loopback TCP against the virtual printer: each exchange is timed
// as it runs now and set against the fixed pauses it used to take in full (recorded by running
// it once with a pause hook, which keeps the fixed form); one run of the fixed form is timed
// too. First with a printer that answers at once, then with one that answers every request
// after 30 ms.
//
//   bench_answerdriven [rounds]
//
// Goals with the printer answering at once: parameter block read <= 10 ms, version gate and one
// key read <= 5 ms each, opening the QA dialog (all its reads) <= 100 ms, 256 KiB through the
// threaded download driver <= 0.5 s.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "Configuration.h"
#include "Detection.h"
#include "DownloadEngine.h"
#include "FormParaSet_QA.h"
#include "ParameterBlock.h"
#include "Pause.h"
#include "PrinterBinding.h"
#include "PrinterCMD.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

namespace {

using Clock = std::chrono::steady_clock;

// The pauses one run of the exchange takes in its fixed form: run with a hook that records them.
double FixedPausesMs(const std::function<bool()>& exchange)
{
    double total = 0;
    SetPauseHook([&total](int ms) { total += ms; });
    exchange();
    SetPauseHook(nullptr);
    return total;
}

// One run of the exchange in its fixed form, its pauses slept through as before.
double FixedFormMs(const std::function<bool()>& exchange)
{
    SetPauseHook([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    const Clock::time_point start = Clock::now();
    exchange();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    SetPauseHook(nullptr);
    return ms;
}

bool Measure(const char* name, int rounds, double goalMs, const std::function<bool()>& exchange)
{
    const double floorMs = FixedPausesMs(exchange);
    const double beforeMs = FixedFormMs(exchange);
    double totalMs = 0;
    double worstMs = 0;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        const bool ok = exchange();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!ok) {
            std::fprintf(stderr, "%s: round %d failed\n", name, round);
            return false;
        }
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
    }
    const double meanMs = totalMs / rounds;
    std::printf("  %-28s mean %8.2f ms  worst %8.2f ms  fixed pauses %5.0f ms  ratio %.3f  (fixed form took %.0f ms)",
                name, meanMs, worstMs, floorMs, floorMs > 0 ? meanMs / floorMs : 0.0, beforeMs);
    if (goalMs > 0) std::printf("  (goal <= %.0f ms%s)", goalMs, meanMs <= goalMs ? "" : ", MISSED");
    std::printf("\n");
    return true;
}

bool RunAll(int rounds, int answerDelayMs)
{
    virtualprinter::Profile profile = virtualprinter::LoadProfile(std::string(VIRTUALPRINTER_PROFILE_DIR) + "qa.profile");
    profile.faults.delayMs = answerDelayMs;
    virtualprinter::VirtualPrinter printer(profile);
    virtualprinter::TcpServer server(printer);
    if (!server.Listen("127.0.0.1", 0)) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return false;
    }
    CurPortString = QStringLiteral("NET,127.0.0.1:%1").arg(server.port());
    CurProtocol = ProtocolTspl;
    if (TsplBinding().Create(CurSdkModel) != 0) {
        std::fprintf(stderr, "cannot create the printer object\n");
        return false;
    }
    const bool goals = answerDelayMs == 0;
    std::printf("printer answering %s:\n", answerDelayMs == 0 ? "at once" : "after 30 ms");

    bool ok = Measure("parameter block read", rounds, goals ? 10 : 0, [] {
        ParameterBlock block{};
        QString text;
        return ReadParameterBlock(block, text);
    });
    ok = ok && Measure("version gate", rounds, goals ? 5 : 0, [] { return VersionGate(QStringLiteral("1.0.0")); });
    if (!OpenPrinterPort()) return false;
    ok = ok && Measure("one key read", rounds, goals ? 5 : 0,
                       [] { return !KeyGetVal(QString::fromLatin1(Key_serial_no)).isEmpty(); });
    ClosePrinterPort();
    ok = ok && Measure("opening the QA dialog", rounds, goals ? 100 : 0, [] {
             T_frmParaSet_QA dialog;
             dialog.show();  // its show reads every setting from the printer
             dialog.close();
             return true;
         });

    QByteArray data(256 * 1024, '\0');
    for (int i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
    ok = ok && Measure("256 KiB threaded download", std::max(1, rounds / 5), goals ? 500 : 0, [&data] {
             if (!AcquirePort()) return false;
             KeyDoArgs(QString::fromLatin1(Key_download), QString::fromLatin1(Key_bitmaps), QStringLiteral("E_BENCH.GRF"));
             bool done = false;
             if (AwaitDownloadStart()) {
                 DownloadTransfer transfer;
                 transfer.Reset(data);
                 done = RunBlockTransfer(transfer, DownloadDriver::Threaded) == TransferOutcome::Completed;
             }
             ReleasePort();
             return done;
         });
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // The shipped configuration: language texts and the printer-type table the QA dialog reads.
    SetProgramFolder(QStringLiteral(TAGSMITH_SHIPPED_CONFIG_DIR));
    SetLanguageSection(QStringLiteral("1033"));
    CurPrinterType = QStringLiteral("QA");
    const bool ok = RunAll(rounds, 0) && RunAll(rounds, 30);
    return ok ? 0 : 1;
}
