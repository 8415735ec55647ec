// The main exchanges over each link a printer hangs on, set against what the link allows:
// loopback TCP, a serial line at 115200 and at 9600 baud (the virtual printer's link model on a
// pseudo terminal) and a full-speed USB printer (the emulated one of the tests: 64-byte
// packets, at most 19 in each 1 ms frame), each with a printer that answers at once, after
// 30 ms and after 1 s.
//
//   bench_links [tcp] [serial115200] [serial9600] [usb] [--answers MS,MS,...] [--rounds N]
//               [--slow-rounds N] [--only TEXT]
//
// --answers picks the printer's answer times (0,30,1000 by default); --rounds counts the rounds
// with a printer answering within 100 ms (1 by default), --slow-rounds those with a slower one
// (1; a round at 1 s takes minutes, most of it the QA dialog's 25 answers and the download's 65).
// The USB printer needs umockdev's preload, and libusb keeps the first emulated bus it saw for
// the life of a process: the bench runs each USB case in a process of its own, started with
// LD_PRELOAD=libumockdev-preload.so.0.
//
// For each exchange it prints the time, the floor and their ratio. The floor is the exchange
// done bare on the same emulated link, with nothing of the tool in it: the same requests written
// as the printer took them and each answer's bytes waited for (on USB the same claims and
// transfers, through libusb), plus the pauses the exchange must keep before a write (the block
// write's 20 ms before the block, the firmware update's 4 s before it asks for the packet length,
// one transfer tick before each packet or package step). The update package's last tick comes
// before the poll of its final status, while the printer prepares it: the bare form waits that
// tick after its last request and then for the answer, so tick and answer time count once. The
// checks for stale input that the tool makes before each request are the exchange's cost, not
// the floor's: on a stream each is one read that waits for nothing; on USB each is a transfer of
// libusb's shortest time-out (1 ms), which the bench counts from the device's log, does bare
// apart and prints with the ratio they would leave if the floor held them.
//
// The floor is never below the model of the wire, whose ratio follows in brackets: the bytes on
// it (from the printer's transcript, both ways) at ten bit times a byte, the printer's answer
// time for every reply and the pauses; on loopback TCP only the answer times and pauses. On USB
// each request and reply fills whole 1 ms frames with its packets (a transfer is seen complete
// at the end of the frame that carried its last packet, and the next one starts in the frame
// after it); the first request starts at a point of its frame the tool cannot choose, half a
// frame on average. The bare form holds what the model counts as nothing: the virtual printer's
// thread wakes up for each request, and every USB request (an open, a claim, a submit, a reap)
// is a round trip to the emulator.
//
// The first round of each exchange warms up with the printer answering at once and is not
// counted. "the QA dialog's read" is the dialog's read without the window, to set the link's part
// apart from the window's own work. Goal: every ratio <= 1.05; the last line prints the worst.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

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
#include "KeySettings.h"
#include "ParameterBlock.h"
#include "PrinterBinding.h"
#include "PrinterCMD.h"
#include "TransferPacing.h"
#include "BareReplay.h"
#include "UpdatePackage.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"
#ifdef TAGSMITH_BENCH_USB
#include <libusb.h>

#include "FakeUsbPrinter.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Link {
    const char* name;
    int baud;  // 0: loopback TCP, kUsb: the emulated full-speed USB printer
};
constexpr int kUsb = -1;
constexpr int kUsbPacketBytes = 64;
constexpr int kUsbPacketsPerFrame = 19;

// An exchange: runs once and answers whether it did its work; pausesMs are the pauses it must
// keep before writes.
struct Exchange {
    const char* name;
    std::function<bool(virtualprinter::VirtualPrinter&)> run;
    std::function<double()> pausesMs;
    std::function<void()> afterward = {};  // untimed: what the user does next
    // A poll that reads the last answer no sooner than this after the last request (a timer
    // tick): the printer prepares that answer meanwhile, so the tick and the answer time overlap.
    double lastAnswerNotBeforeMs = 0;
};

std::unique_ptr<T_frmParaSet_QA>& OpenQaDialog()
{
    static std::unique_ptr<T_frmParaSet_QA> dialog;
    return dialog;
}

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
             // As the main window opens it: the read starts before the window is built. The
             // opening is over when the window shows the values read.
             StartKeyReadAhead(QStringLiteral("T_frmParaSet_QA"));
             OpenQaDialog() = std::make_unique<T_frmParaSet_QA>();
             OpenQaDialog()->show();  // its show takes the settings read
             return OpenQaDialog()->ReadSucceeded();
         },
         [] { return 0.0; },
         // Closing it is the user's next step, not part of the opening.
         [] { OpenQaDialog().reset(); }},
        {"the QA dialog's read",
         [](virtualprinter::VirtualPrinter&) {
             // The same read without the window: what the link takes, set apart from the
             // window's own work.
             StartKeyReadAhead(QStringLiteral("T_frmParaSet_QA"));
             return TakeKeyReadAhead(QAKeyModel).has_value();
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
         // Every step waits one tick before it goes out; the final poll's tick runs while the
         // printer prepares its final status.
         [] { return static_cast<double>(WalkPackage(PackageFile()).stepCount * TransferTickMs); },
         {},
         TransferTickMs},
    };
}

// What the command line chose: --only TEXT, the exchanges whose name holds TEXT (all when
// empty); --answers, the printer's answer times; --rounds and --slow-rounds, the rounds counted
// with a printer answering within 100 ms and with a slower one.
struct Options {
    std::string only;
    std::vector<int> answers = {0, 30, 1000};
    int rounds = 1;
    int slowRounds = 1;
    int RoundsFor(int answerMs) const { return answerMs > 100 ? slowRounds : rounds; }
};

Options& Chosen()
{
    static Options options;
    return options;
}

std::string AnswerWords(int answerMs)
{
    return answerMs == 0 ? "at once" : "after " + std::to_string(answerMs) + " ms";
}

struct Floor {
    double ms = 0;
    size_t bytes = 0;
    int replies = 0;
};

// The model of the wire: the bytes at ten bit times a byte (or the USB frames they fill), the
// answer times, the pauses before writes, and a last poll's tick where it outlasts the answer.
Floor FloorOf(const std::vector<virtualprinter::TranscriptEntry>& transcript, const Link& link, int answerMs,
              const Exchange& exchange)
{
    Floor floor;
    double usbFrames = 0;
    for (const auto& entry : transcript) {
        floor.bytes += entry.bytes.size();
        if (entry.direction == virtualprinter::TranscriptEntry::Direction::Out && !entry.bytes.empty())
            ++floor.replies;
        const size_t packets = std::max<size_t>(1, (entry.bytes.size() + kUsbPacketBytes - 1) / kUsbPacketBytes);
        usbFrames += static_cast<double>((packets + kUsbPacketsPerFrame - 1) / kUsbPacketsPerFrame);
    }
    // The first request starts at a point of its frame the tool cannot choose and ends with it:
    // half a frame on average, as the times set against this floor are means.
    if (!transcript.empty()) usbFrames -= 0.5;
    const double wireMs = link.baud > 0       ? static_cast<double>(floor.bytes) * 10000.0 / link.baud
                          : link.baud == kUsb ? usbFrames
                                              : 0.0;
    floor.ms = wireMs + floor.replies * answerMs + exchange.pausesMs() +
               std::max(0.0, exchange.lastAnswerNotBeforeMs - answerMs);
    return floor;
}

#ifdef TAGSMITH_BENCH_USB
struct UsbReplay {
    double ms = -1;           // negative: the printer answered otherwise
    int emptyReads = 0;       // checks for stale input (reads of nothing just before a request)
    double emptyReadsMs = 0;  // those reads done bare, apart
};

// The same claims and transfers as the device saw from the tool (from `from` on in its log),
// done bare with libusb on the same emulated link, the printer answering as it did: each run of
// reads takes the bytes it took, whatever the packets. Reads of nothing (polls, waits for
// silence, the checks for stale input before each request) are no part of the bare exchange;
// the checks are counted and done bare apart afterwards, each as a transfer of libusb's shortest
// time-out, so their cost can be told.
UsbReplay BareUsbReplay(libusb_context* usb, const std::vector<UsbTransfer>& log, size_t from, uint16_t vendorId,
                        uint16_t productId, double lastAnswerNotBeforeMs)
{
    constexpr unsigned kTimeoutMs = 10000;
    UsbReplay replay;
    libusb_device_handle* handle = nullptr;
    auto release = [&handle] {
        if (!handle) return;
        libusb_release_interface(handle, 0);
        libusb_close(handle);
        handle = nullptr;
    };
    size_t lastOut = log.size();
    for (size_t i = log.size(); i-- > from;)
        if (log[i].kind == UsbTransfer::Kind::Out) {
            lastOut = i;
            break;
        }
    std::vector<unsigned char> area(64 * 1024);
    bool ok = true;
    const Clock::time_point start = Clock::now();
    Clock::time_point lastWritten = start;
    for (size_t i = from; i < log.size() && ok;) {
        const UsbTransfer& step = log[i];
        if (step.kind == UsbTransfer::Kind::Claim) {
            release();
            handle = libusb_open_device_with_vid_pid(usb, vendorId, productId);
            // A client that may meet the kernel's printer driver asks whether it holds the
            // interface before claiming it.
            ok = handle && libusb_kernel_driver_active(handle, 0) == 0 &&
                 libusb_claim_interface(handle, 0) == LIBUSB_SUCCESS;
            ++i;
        } else if (step.kind == UsbTransfer::Kind::Out) {
            int sent = 0;
            ok = handle && (step.bytes.empty() ||
                            libusb_bulk_transfer(handle, 0x01, const_cast<unsigned char*>(step.bytes.data()),
                                                 static_cast<int>(step.bytes.size()), &sent, kTimeoutMs) == LIBUSB_SUCCESS);
            lastWritten = Clock::now();
            ++i;
        } else {
            const bool last = i > lastOut;
            int wanted = 0;
            for (; i < log.size() && log[i].kind == UsbTransfer::Kind::In; ++i) {
                wanted += log[i].actual;
                // A read of nothing just before a request is its check for stale input; others
                // are waits for an answer, which the bare reads hold already.
                const bool check = i + 1 < log.size() && log[i + 1].kind == UsbTransfer::Kind::Out;
                if (log[i].actual == 0 && check) ++replay.emptyReads;
            }
            if (last && wanted > 0 && lastAnswerNotBeforeMs > 0)
                std::this_thread::sleep_until(lastWritten + std::chrono::microseconds(static_cast<int64_t>(lastAnswerNotBeforeMs * 1000)));
            for (int got = 0; got < wanted && ok;) {
                const int length = std::min<int>(static_cast<int>(area.size()), (wanted - got + 63) / 64 * 64);
                int received = 0;
                ok = handle && libusb_bulk_transfer(handle, 0x82, area.data(), length, &received, kTimeoutMs) ==
                                   LIBUSB_SUCCESS;
                got += received;
            }
        }
    }
    release();
    if (!ok) return replay;
    replay.ms = bench::MsSince(start);
    // The checks, bare: the printer has nothing left to send, so each waits out
    // libusb's shortest time-out (1 ms), as a check for stale input on a libusb port does.
    if (replay.emptyReads > 0) {
        libusb_device_handle* idle = libusb_open_device_with_vid_pid(usb, vendorId, productId);
        if (idle && libusb_claim_interface(idle, 0) == LIBUSB_SUCCESS) {
            const Clock::time_point emptyStart = Clock::now();
            for (int k = 0; k < replay.emptyReads; ++k) {
                int received = 0;
                libusb_bulk_transfer(idle, 0x82, area.data(), 4096, &received, 1);
            }
            replay.emptyReadsMs = bench::MsSince(emptyStart);
            libusb_release_interface(idle, 0);
        }
        if (idle) libusb_close(idle);
    }
    return replay;
}
#endif

// Runs every exchange on one link with one answer time; worst gets the largest ratio seen.
bool RunLink(const Link& link, int answerMs, double& worst, std::string& worstName)
{
    const int rounds = Chosen().RoundsFor(answerMs);
    virtualprinter::Profile profile =
        virtualprinter::LoadProfile(std::string(VIRTUALPRINTER_PROFILE_DIR) + "qa.profile");
    profile.packLength = 4096;
    // The answer time is set per round (the warm-up round answers at once); it adds to the
    // link's, on every link.
    profile.link = {link.baud > 0 ? link.baud : 0, 0};
    virtualprinter::VirtualPrinter printer(profile);
    const auto answerAfter = [&printer](int ms) {
        virtualprinter::Faults faults = printer.faults();
        faults.delayMs = ms;
        printer.setFaults(faults);
    };
    virtualprinter::TcpServer tcp(printer);
    virtualprinter::PtyServer pty(printer);
    std::string error;
#ifdef TAGSMITH_BENCH_USB
    std::unique_ptr<FakeUsbPrinter> usb;
    libusb_context* replayContext = nullptr;  // the bare replays'
    FakeUsbOptions options;
    if (link.baud == kUsb) {
        if (!FakeUsbPrinter::Available(&error)) {
            std::fprintf(stderr, "no emulated USB printer: %s\n", error.c_str());
            return false;
        }
        // The emulated printer keeps its own packet timing.
        options.fullSpeed = true;
        options.packetsPerFrame = kUsbPacketsPerFrame;
        usb = std::make_unique<FakeUsbPrinter>(printer, options);
        if (!usb->ok()) {
            std::fprintf(stderr, "no emulated USB printer: %s\n", usb->error().c_str());
            return false;
        }
        CurPortString = QString::fromStdString(usb->portString());
        if (libusb_init(&replayContext) != LIBUSB_SUCCESS) {
            std::fprintf(stderr, "libusb does not start\n");
            return false;
        }
    } else
#endif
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
    const bench::StreamTarget target{link.baud == 0 ? tcp.port() : 0, link.baud > 0 ? pty.devicePath() : "",
                                     std::max(link.baud, 0)};
    CurProtocol = ProtocolTspl;
    if (TsplBinding().Create(CurSdkModel) != 0) {
        std::fprintf(stderr, "cannot create the printer object\n");
        return false;
    }
    std::printf("%s, printer answering %s (%d round%s):\n", link.name, AnswerWords(answerMs).c_str(), rounds,
                rounds == 1 ? "" : "s");
    std::fflush(stdout);
    for (const Exchange& exchange : Exchanges()) {
        if (!Chosen().only.empty() && std::strstr(exchange.name, Chosen().only.c_str()) == nullptr) continue;
        double totalMs = 0;
        double replayMs = 0;  // the same bytes (on USB the same claims and transfers) done bare, all rounds
        bool replayed = true;
        Floor floor;
        int opens = 0;
        int emptyReads = 0;
        double emptyReadsMs = 0;
        // Round -1 warms up, with the printer answering at once, and is not counted: the
        // one-time costs of the process (the first window, libusb's start, the first
        // allocations) are no part of an exchange.
        for (int round = -1; round < rounds; ++round) {
            answerAfter(round < 0 ? 0 : answerMs);
            printer.clearTranscript();
#ifdef TAGSMITH_BENCH_USB
            const size_t logBefore = usb ? usb->transfers().size() : 0;
#endif
            const Clock::time_point start = Clock::now();
            const bool ok = exchange.run(printer);
            const double ms = bench::MsSince(start);
            if (exchange.afterward) exchange.afterward();
            if (!ok) {
                std::printf("  %-24s FAILED (round %d, code %d)\n", exchange.name, round, LastResult.load());
                worst = 1e9;
                worstName = std::string(link.name) + ", " + exchange.name + ": failed";
                std::fflush(stdout);
                return false;
            }
            if (round < 0) continue;
            totalMs += ms;
            const std::vector<virtualprinter::TranscriptEntry> transcript = printer.transcript();
            floor = FloorOf(transcript, link, answerMs, exchange);
            if (link.baud != kUsb) {
                const double bareMs =
                    bench::BareStreamReplayMs(printer, transcript, target, exchange.lastAnswerNotBeforeMs);
                replayed = replayed && bareMs >= 0;
                replayMs += bareMs;
            }
#ifdef TAGSMITH_BENCH_USB
            if (usb) {
                const std::vector<UsbTransfer> log = usb->transfers();
                opens = static_cast<int>(std::count_if(log.begin() + static_cast<ptrdiff_t>(logBefore), log.end(),
                                                       [](const UsbTransfer& t) { return t.kind == UsbTransfer::Kind::Claim; }));
                const UsbReplay bare = BareUsbReplay(replayContext, log, logBefore, options.vendorId,
                                                     options.productId, exchange.lastAnswerNotBeforeMs);
                replayed = replayed && bare.ms >= 0;
                replayMs += bare.ms;
                emptyReads = bare.emptyReads;
                emptyReadsMs += bare.emptyReadsMs;
            }
#endif
        }
        const double meanMs = totalMs / rounds;
        const double wireFloorMs = floor.ms;
        // The floor: the bare exchange on the same emulated link plus the pauses the exchange
        // must keep, never below the model of the wire, which is printed beside it.
        if (replayed) floor.ms = std::max(floor.ms, replayMs / rounds + exchange.pausesMs());
        std::printf("  %-24s %10.1f ms  floor %10.1f ms (%6zu bytes, %3d replies", exchange.name, meanMs, floor.ms,
                    floor.bytes, floor.replies);
        if (opens > 0) std::printf(", %d opens", opens);
        if (!replayed) std::printf(", the bare replay failed");
        std::printf(")");
        const double ratio = meanMs / floor.ms;
        std::printf("  ratio %.3f", ratio);
        if (wireFloorMs > 0) std::printf(" (%.3f against the wire alone)", meanMs / wireFloorMs);
        if (emptyReads > 0)
            std::printf(" [%d checks for stale input, %.1f ms bare; %.3f with them in the floor]", emptyReads,
                        emptyReadsMs / rounds, meanMs / (floor.ms + emptyReadsMs / rounds));
        std::printf("%s\n", ratio > 1.05 ? "  (above 1.05)" : "");
        if (ratio > worst) {
            worst = ratio;
            worstName = std::string(link.name) + ", " + AnswerWords(answerMs) + ", " + exchange.name;
        }
        std::fflush(stdout);
    }
#ifdef TAGSMITH_BENCH_USB
    if (replayContext) libusb_exit(replayContext);
#endif
    return true;
}

std::string OptionsForChild()
{
    std::string text = " --rounds " + std::to_string(Chosen().rounds) + " --slow-rounds " +
                       std::to_string(Chosen().slowRounds);
    if (!Chosen().only.empty()) text += " --only '" + Chosen().only + "'";
    return text;
}

#ifdef TAGSMITH_BENCH_USB
// Runs the USB cases, each in a process of its own under umockdev's preload; their lines are
// passed on and their worst ratio taken.
bool RunUsbInChildren(double& worst, std::string& worstName)
{
    bool ok = true;
    for (const int answerMs : Chosen().answers) {
        const std::string command = "LD_PRELOAD=libumockdev-preload.so.0 /proc/" + std::to_string(getpid()) +
                                    "/exe --usb-child " + std::to_string(answerMs) + OptionsForChild();
        std::fflush(stdout);
        FILE* child = popen(command.c_str(), "r");
        if (!child) return false;
        char line[512];
        while (std::fgets(line, sizeof line, child)) {
            double ratio = 0;
            char name[400] = {};
            if (std::sscanf(line, "child-worst %lf %399[^\n]", &ratio, name) == 2) {
                if (ratio > worst) {
                    worst = ratio;
                    worstName = name;
                }
                continue;
            }
            std::fputs(line, stdout);
            std::fflush(stdout);
        }
        ok = pclose(child) == 0 && ok;
    }
    return ok;
}
#endif

// "0,30,1000": the answer times; false when one is no number of ms.
bool ParseAnswers(const char* text, std::vector<int>& answers)
{
    answers.clear();
    for (const char* at = text; *at;) {
        char* end = nullptr;
        const long ms = std::strtol(at, &end, 10);
        if (end == at || ms < 0 || ms > 60000) return false;
        answers.push_back(static_cast<int>(ms));
        at = *end == ',' ? end + 1 : end;
        if (*end != ',' && *end != '\0') return false;
    }
    return !answers.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const Link links[] = {
        {"loopback TCP", 0}, {"serial 115200", 115200}, {"serial 9600", 9600}, {"USB full speed", kUsb}};
    const char* keys[] = {"tcp", "serial115200", "serial9600", "usb"};
    const char* usage =
        "usage: bench_links [tcp] [serial115200] [serial9600] [usb] [--answers MS,MS,...] [--rounds N] "
        "[--slow-rounds N] [--only TEXT]\n";
    std::vector<Link> chosen;
    int usbChildAnswerMs = -1;
    for (int i = 1; i < argc; ++i) {
        const bool valued = i + 1 < argc;
        if (std::strcmp(argv[i], "--rounds") == 0 && valued) {
            Chosen().rounds = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        if (std::strcmp(argv[i], "--slow-rounds") == 0 && valued) {
            Chosen().slowRounds = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        if (std::strcmp(argv[i], "--only") == 0 && valued) {
            Chosen().only = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--answers") == 0 && valued) {
            if (!ParseAnswers(argv[++i], Chosen().answers)) {
                std::fprintf(stderr, "--answers takes answer times in ms with commas between: %s\n%s", argv[i], usage);
                return 2;
            }
            continue;
        }
        if (std::strcmp(argv[i], "--usb-child") == 0 && valued) {
            usbChildAnswerMs = std::max(0, std::atoi(argv[++i]));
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
            std::fputs(usage, stderr);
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
    if (usbChildAnswerMs >= 0) {
        const bool ok = RunLink(links[3], usbChildAnswerMs, worst, worstName);
        std::printf("child-worst %.6f %s\n", worst, worstName.c_str());
        return ok ? 0 : 1;
    }
    bool ok = true;
    for (const Link& link : chosen) {
        if (link.baud == kUsb) {
#ifdef TAGSMITH_BENCH_USB
            ok = RunUsbInChildren(worst, worstName) && ok;
#else
            std::printf("USB full speed: not built (no umockdev when configured)\n");
            ok = false;
#endif
            continue;
        }
        for (const int answerMs : Chosen().answers) ok = RunLink(link, answerMs, worst, worstName) && ok;
    }
    std::printf("worst ratio %.3f (%s)%s\n", worst, worstName.c_str(), worst > 1.05 ? ", above the goal of 1.05" : "");
    return ok ? 0 : 1;
}
