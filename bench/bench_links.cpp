// The main exchanges over each link a printer hangs on, set against what the link allows:
// loopback TCP, a serial line at 115200 and at 9600 baud (the virtual printer's link model on a
// pseudo terminal), each with a printer that answers at once and one that answers after 30 ms.
//
//   bench_links [tcp] [serial115200] [serial9600] [--rounds N]
//
// For each exchange it prints the time, the physical floor and their ratio. The floor is the
// bytes on the wire (counted from the printer's transcript, both ways) at ten bit times a byte,
// the printer's answer time for every reply, and the pauses the exchange must keep before a
// write: the block write's 20 ms before the block, the firmware update's 4 s before it asks for
// the packet length, and one transfer tick before each packet or package step. Loopback TCP has
// no rate of its own: its floor is the answer times and pauses alone, and an exchange without
// either has no ratio. Goal: every ratio <= 1.05; the last line prints the worst.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Configuration.h"
#include "DownloadEngine.h"
#include "FirmwareUpdate.h"
#include "FormParaSet_QA.h"
#include "ParameterBlock.h"
#include "PrinterBinding.h"
#include "PrinterCMD.h"
#include "TransferPacing.h"
#include "UpdatePackage.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Link {
    const char* name;
    int baud;  // 0: loopback TCP
};

// An exchange: runs once and answers whether it did its work; pausesMs are the pauses it must
// keep before writes.
struct Exchange {
    const char* name;
    std::function<bool(virtualprinter::VirtualPrinter&)> run;
    std::function<double()> pausesMs;
};

QByteArray Pattern(int size, int seed)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i) data[i] = static_cast<char>(i * 31 + seed + (i >> 9));
    return data;
}

// Waits until the printer holds `wanted` (a written block has no answer: the exchange is done
// once the printer has taken all of it).
bool AwaitBlock(virtualprinter::VirtualPrinter& printer, const ParameterBlock& wanted)
{
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < give_up) {
        const virtualprinter::Block held = printer.parameterBlock();
        if (std::equal(held.begin(), held.end(), wanted.begin())) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

const QByteArray& FirmwareFile()
{
    static const QByteArray file = [] {
        const QByteArray body = Pattern(64 * 1024 - 16, 3);
        const std::vector<uint8_t> image = virtualprinter::MakeFirmwareImage(
            std::vector<uint8_t>(body.begin(), body.end()), {9, 9, 9});
        return QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size()));
    }();
    return file;
}

const QByteArray& PackageFile()
{
    static const QByteArray file = [] {
        const QByteArray font = Pattern(100, 5);
        const QByteArray firmware = Pattern(3000, 7);
        const std::vector<uint8_t> made = virtualprinter::MakePackage(
            {{2, "FONT", "1.0.0", std::vector<uint8_t>(font.begin(), font.end())},
             {1, "FIRMWARE", "5.0.1", std::vector<uint8_t>(firmware.begin(), firmware.end())}});
        return QByteArray(reinterpret_cast<const char*>(made.data()), static_cast<qsizetype>(made.size()));
    }();
    return file;
}

std::vector<Exchange> Exchanges()
{
    return {
        {"parameter block read",
         [](virtualprinter::VirtualPrinter& printer) {
             ParameterBlock block{};
             QString text;
             const virtualprinter::Block held = printer.parameterBlock();
             return ReadParameterBlock(block, text) && std::equal(held.begin(), held.end(), block.begin());
         },
         [] { return 0.0; }},
        {"parameter block write",
         [](virtualprinter::VirtualPrinter& printer) {
             static uint8_t value = 0;
             ParameterBlock block{};
             const virtualprinter::Block held = printer.parameterBlock();
             std::copy(held.begin(), held.end(), block.begin());
             block[20] = ++value;
             SealParameterBlock(block);
             QString text;
             return WriteParameterBlock(block, text) && AwaitBlock(printer, block);
         },
         [] { return 20.0; }},
        {"opening the QA dialog",
         [](virtualprinter::VirtualPrinter&) {
             T_frmParaSet_QA dialog;
             dialog.show();  // its show reads every setting from the printer
             dialog.close();
             return true;
         },
         [] { return 0.0; }},
        {"64 KiB font download",
         [](virtualprinter::VirtualPrinter& printer) {
             static int serial = 0;
             const QByteArray data = Pattern(64 * 1024, ++serial);
             const QString name = QStringLiteral("E_BENCH%1.TTF").arg(serial);
             if (!AcquirePort()) return false;
             KeyDoArgs(QString::fromLatin1(Key_download), QString::fromLatin1(Key_fonts), name);
             bool done = false;
             if (AwaitDownloadStart()) {
                 DownloadTransfer transfer;
                 transfer.Reset(data);
                 done = RunBlockTransfer(transfer, DownloadDriver::Threaded) == TransferOutcome::Completed;
             }
             ReleasePort();
             const auto stored = printer.storedFile("fonts", name.toStdString());
             return done && stored && stored->size() == static_cast<size_t>(data.size()) &&
                    std::memcmp(stored->data(), data.constData(), stored->size()) == 0;
         },
         [] { return 0.0; }},
        {"64 KiB firmware update",
         [](virtualprinter::VirtualPrinter& printer) {
             const int before = printer.updatesCompleted();
             UpdateLink link;
             if (TsplBinding().Open(CurPortString) != 0) return false;
             FirmwareUpdate update(FirmwareFile(), CurPortString, link);
             const FirmwareStep step = RunFirmwareUpdate(update, link);
             TsplBinding().Close();
             return step.failure == FirmwareFailure::None && step.finished && printer.updatesCompleted() == before + 1;
         },
         [] {
             const int packets = static_cast<int>((FirmwareFile().size() + 4095) / 4096);
             return static_cast<double>(UpdateModePauseMs + packets * TransferTickMs);
         }},
        {"update package",
         [](virtualprinter::VirtualPrinter& printer) {
             const int before = printer.updatesCompleted();
             UpdateLink link;
             if (KeyDo(QString::fromLatin1(Key_dfu)) != 0 || TsplBinding().Open(CurPortString) != 0) return false;
             PackageUpdate update(PackageFile(), link);
             const PackageStep step = RunPackageUpdate(update, link);
             TsplBinding().Close();
             return step.outcome == PackageOutcome::Success && printer.updatesCompleted() == before + 1;
         },
         [] {
             // Every step and the final poll wait one tick.
             return static_cast<double>((WalkPackage(PackageFile()).stepCount + 1) * TransferTickMs);
         }},
    };
}

struct Floor {
    double ms = 0;
    size_t bytes = 0;
    int replies = 0;
};

Floor FloorOf(const std::vector<virtualprinter::TranscriptEntry>& transcript, const Link& link, int answerMs,
              double pausesMs)
{
    Floor floor;
    for (const auto& entry : transcript) {
        floor.bytes += entry.bytes.size();
        if (entry.direction == virtualprinter::TranscriptEntry::Direction::Out && !entry.bytes.empty())
            ++floor.replies;
    }
    const double wireMs = link.baud > 0 ? static_cast<double>(floor.bytes) * 10000.0 / link.baud : 0.0;
    floor.ms = wireMs + floor.replies * answerMs + pausesMs;
    return floor;
}

// Runs every exchange on one link with one answer time; worst gets the largest ratio seen.
bool RunLink(const Link& link, int answerMs, int rounds, double& worst, std::string& worstName)
{
    virtualprinter::Profile profile =
        virtualprinter::LoadProfile(std::string(VIRTUALPRINTER_PROFILE_DIR) + "qa.profile");
    profile.packLength = 4096;
    profile.link = {link.baud, answerMs};
    virtualprinter::VirtualPrinter printer(profile);
    virtualprinter::TcpServer tcp(printer);
    virtualprinter::PtyServer pty(printer);
    std::string error;
    if (link.baud == 0) {
        if (!tcp.Listen("127.0.0.1", 0, &error)) {
            std::fprintf(stderr, "cannot listen on loopback: %s\n", error.c_str());
            return false;
        }
        CurPortString = QStringLiteral("NET,127.0.0.1:%1").arg(tcp.port());
    } else {
        if (!pty.Start(&error)) {
            std::fprintf(stderr, "cannot open a pseudo terminal: %s\n", error.c_str());
            return false;
        }
        CurPortString = QString::fromStdString(pty.portString(link.baud));
    }
    CurProtocol = ProtocolTspl;
    if (TsplBinding().Create(CurSdkModel) != 0) {
        std::fprintf(stderr, "cannot create the printer object\n");
        return false;
    }
    std::printf("%s, printer answering %s:\n", link.name, answerMs == 0 ? "at once" : "after 30 ms");
    std::fflush(stdout);
    for (const Exchange& exchange : Exchanges()) {
        double totalMs = 0;
        Floor floor;
        for (int round = 0; round < rounds; ++round) {
            printer.clearTranscript();
            const Clock::time_point start = Clock::now();
            const bool ok = exchange.run(printer);
            totalMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (!ok) {
                std::printf("  %-24s FAILED (round %d, code %d)\n", exchange.name, round, LastResult.load());
                worst = 1e9;
                worstName = std::string(link.name) + ", " + exchange.name + ": failed";
                std::fflush(stdout);
                return false;
            }
            floor = FloorOf(printer.transcript(), link, answerMs, exchange.pausesMs());
        }
        const double meanMs = totalMs / rounds;
        std::printf("  %-24s %10.1f ms  floor %10.1f ms (%6zu bytes, %3d replies)", exchange.name, meanMs,
                    floor.ms, floor.bytes, floor.replies);
        if (floor.ms >= 1.0) {
            const double ratio = meanMs / floor.ms;
            std::printf("  ratio %.3f%s\n", ratio, ratio > 1.05 ? "  (above 1.05)" : "");
            if (ratio > worst) {
                worst = ratio;
                worstName = std::string(link.name) + (answerMs ? ", 30 ms" : ", at once") + ", " + exchange.name;
            }
        } else {
            std::printf("  no ratio (nothing to wait for)\n");
        }
        std::fflush(stdout);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const Link links[] = {{"loopback TCP", 0}, {"serial 115200", 115200}, {"serial 9600", 9600}};
    const char* keys[] = {"tcp", "serial115200", "serial9600"};
    std::vector<Link> chosen;
    int rounds = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        bool known = false;
        for (size_t k = 0; k < std::size(keys); ++k) {
            if (std::strcmp(argv[i], keys[k]) == 0) {
                chosen.push_back(links[k]);
                known = true;
            }
        }
        if (!known) {
            std::fprintf(stderr, "usage: bench_links [tcp] [serial115200] [serial9600] [--rounds N]\n");
            return 2;
        }
    }
    if (chosen.empty()) chosen.assign(std::begin(links), std::end(links));

    // The shipped configuration: language texts and the printer-type table the QA dialog reads.
    SetProgramFolder(QStringLiteral(TAGSMITH_SHIPPED_CONFIG_DIR));
    SetLanguageSection(QStringLiteral("1033"));
    CurPrinterType = QStringLiteral("QA");

    double worst = 0;
    std::string worstName = "none";
    bool ok = true;
    for (const Link& link : chosen)
        for (const int answerMs : {0, 30}) ok = RunLink(link, answerMs, rounds, worst, worstName) && ok;
    std::printf("worst ratio %.3f (%s)%s\n", worst, worstName.c_str(), worst > 1.05 ? ", above the goal of 1.05" : "");
    return ok ? 0 : 1;
}
