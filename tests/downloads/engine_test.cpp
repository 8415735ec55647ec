// The block transfer against the virtual printer: block framing of both drivers, the
// acknowledgement checks, whole files through each driver, injected faults, cancelling, the
// storage queries and the printer's own checks.
#include <QEventLoop>
#include <tuple>

#include "DownloadEngine.h"
#include "StepWorker.h"
#include "download_fixture.h"
#include "Checksums.h"

using namespace downloads;
using virtualprinter::DownloadFault;

namespace {

std::vector<uint8_t> Bytes(const QByteArray& block) { return ToVector(block); }

// The threaded transfer on a StepWorker, as the dialogs run it: progress and completion come
// back on this thread.
struct WorkerTransfer {
    // The transfer starts right here in the constructor. NewRun comes before Post so that what the
    // step posts belongs to this run. The step holds its own share of the transfer, which
    // therefore lives as long as the step, while progress and completion are reached through this
    // object, so it must stay in place until the run has ended.
    explicit WorkerTransfer(std::shared_ptr<DownloadTransfer> t) : transfer(std::move(t))
    {
        worker.NewRun();
        worker.Start<TransferCompletion>(
            [transfer = transfer, post = worker.Post(), this] {
                return RunThreadedTransfer(*transfer, [&post, this](int kilobytes) {
                    post([this, kilobytes] { progress.push_back(kilobytes); });
                });
            },
            [this](const TransferCompletion& c) { completion = c; });
    }
    bool Ended()
    {
        // The completion alone is not enough: the worker must be idle too, so that no step is
        // still out when this object goes. False means the wait ended without both.
        return WaitFor([&] { return completion.has_value() && !worker.Busy(); });
    }

    std::shared_ptr<DownloadTransfer> transfer;
    QObject window;
    // Declared after window because members are built in this order and destroyed in reverse: the
    // worker has a live window from its start to its end.
    StepWorker worker{&window};
    std::optional<TransferCompletion> completion;
    std::vector<int> progress;
};

// The start request of each driver: fonts and pictures, or a font library.
void StartDownload(DownloadDriver driver, const QString& name)
{
    // The name counts for the threaded driver alone. The timer driver asks for the library "gbk"
    // whatever name is given, and Stored looks up the same fixed name.
    if (driver == DownloadDriver::Threaded)
        KeyDoArgs(QString::fromLatin1(Key_download), QString::fromLatin1(Key_bitmaps), name);
    else
        KeyDoQuoted(QString::fromLatin1(Key_userfont_download), QStringLiteral("gbk"));
}

std::optional<std::vector<uint8_t>> Stored(virtualprinter::VirtualPrinter& printer, DownloadDriver driver,
                                           const std::string& name)
{
    return driver == DownloadDriver::Threaded ? printer.storedFile("bitmaps", name) : printer.storedFile("userfont", "gbk");
}

}  // namespace

TEST(DownloadBlocks, AShortLastBlockIsPaddedAndSummedByEachDriversRule)
{
    // One payload byte 0x01: the header sums to 0x30F with the length, the payload adds 1; the
    // font-library rule also sums 1023 padding bytes of 0xFF.
    const QByteArray data(1, '\x01');
    struct Case {
        DownloadDriver driver;
        uint8_t padding;
        uint16_t checksum;
    };
    // Zero padding leaves the sum at 0x310 whether or not it is counted. With 0xFF the padding
    // adds 1023 × 255 = 260865, so 784 becomes 261649, and the sixteen bits kept of that are
    // 0xFE11.
    for (const Case& c : {Case{DownloadDriver::Threaded, 0x00, 0x0310}, Case{DownloadDriver::Timer, 0xFF, 0xFE11}}) {
        const std::vector<uint8_t> block = Bytes(BuildDownloadBlock(data, 0, c.driver));
        // One byte of data still makes a full block: 4 magic bytes, 4 of sequence, 2 of length,
        // 1024 of payload and 2 of checksum, low byte first.
        ASSERT_EQ(block.size(), 1036u);
        EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 11),
                  (std::vector<uint8_t>{0xDD, 0xCC, 0xBB, 0xAA, 0, 0, 0, 0, 1, 0, 1}));
        EXPECT_EQ(std::count(block.begin() + 11, block.begin() + 1034, c.padding), 1023);
        EXPECT_EQ(block[1034], c.checksum & 0xFF);
        EXPECT_EQ(block[1035], c.checksum >> 8);
    }
}

TEST(DownloadBlocks, SequenceAndLengthAreLittleEndianAndThePayloadComesFromItsOffset)
{
    // Blocks 0 and 1 take 2048 bytes, so block 2 carries the last 300, which is 0x012C and goes
    // out as 2C 01.
    const QByteArray data = PatternBytes(2 * 1024 + 300);
    const std::vector<uint8_t> block = Bytes(BuildDownloadBlock(data, 2, DownloadDriver::Threaded));
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 4, block.begin() + 10), (std::vector<uint8_t>{2, 0, 0, 0, 0x2C, 0x01}));
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 10, block.begin() + 310), ToVector(data.mid(2048)));
    // The count rounds up, so 1025 bytes need a second block for one byte. An empty file has no
    // blocks, and a loop over the count sends nothing for it.
    EXPECT_EQ(DownloadBlockCount(0), 0);
    EXPECT_EQ(DownloadBlockCount(1024), 1);
    EXPECT_EQ(DownloadBlockCount(1025), 2);
}

// One answer to check: change edits a correct twelve-byte acknowledgement, and received is the
// byte count reported for it. The buffer keeps twelve bytes even where received says eleven.
struct AckCase {
    const char* name;
    DownloadDriver driver;
    int received;
    int32_t readResult;
    std::function<void(uint8_t*)> change;
    BlockResult expected;
};

TEST(DownloadAcknowledgement, IsCheckedForEchoThenStatusThenChecksum)
{
    const QByteArray block = BuildDownloadBlock(PatternBytes(1500), 1, DownloadDriver::Threaded);
    // Recomputes the checksum over the first ten bytes, low byte first. A case that calls it after
    // its change has a valid checksum, so the echo or the status must be what decides.
    const auto reseal = [](uint8_t* ack) {
        uint16_t sum = 0;
        for (int i = 0; i < 10; ++i) sum = static_cast<uint16_t>(sum + ack[i]);
        ack[10] = sum & 0xFF;
        ack[11] = sum >> 8;
    };
    const auto none = [](uint8_t*) {};
    const DownloadDriver T = DownloadDriver::Threaded, L = DownloadDriver::Timer;
    // The unchanged answer sums to 0x30F (magic 0x30E plus sequence 1), so its last byte is 3.
    // That is why the library rule accepts eleven bytes when the last byte is left alone and
    // refuses them when it is cleared. Setting a[8] without resealing breaks status and checksum
    // together, and the expected IoError shows that the status is looked at first.
    const std::vector<AckCase> cases = {
        {"accepted", T, 12, 0, none, BlockResult::Accepted},
        {"sequence echoed wrong", T, 12, 0, [&](uint8_t* a) { a[4] = 2; reseal(a); }, BlockResult::IoError},
        {"magic echoed wrong", L, 12, 0, [&](uint8_t* a) { a[0] = 0; reseal(a); }, BlockResult::IoError},
        {"status not zero", T, 12, 0, [&](uint8_t* a) { a[9] = 1; reseal(a); }, BlockResult::IoError},
        {"status beats checksum", T, 12, 0, [](uint8_t* a) { a[8] = 1; }, BlockResult::IoError},
        {"checksum wrong", L, 12, 0, [](uint8_t* a) { a[10] ^= 1; }, BlockResult::ChecksumError},
        {"eleven bytes", T, 11, 0, none, BlockResult::IoError},
        {"eleven bytes, last byte set, library rule", L, 11, 0, none, BlockResult::Accepted},
        {"eleven bytes, last byte clear, library rule", L, 11, 0, [](uint8_t* a) { a[11] = 0; }, BlockResult::IoError},
        // A read that reports an error after the whole answer arrived changes nothing: the
        // answer's own status and checksum decide.
        {"read error after a full, accepting answer", T, 12, -331, none, BlockResult::Accepted},
        {"read error, status set", T, 12, -331, [&](uint8_t* a) { a[8] = 5; reseal(a); }, BlockResult::IoError},
        {"read error, status set, checksum not resealed", T, 12, -331, [](uint8_t* a) { a[8] = 5; a[10] = 0; }, BlockResult::IoError},
        {"read error, status set, library rule", L, 12, -331, [&](uint8_t* a) { a[9] = 1; reseal(a); }, BlockResult::IoError},
        {"read error, checksum wrong", L, 12, -331, [](uint8_t* a) { a[11] ^= 1; }, BlockResult::ChecksumError},
        {"read error with a wrong echo", T, 12, -331, [&](uint8_t* a) { a[5] = 9; }, BlockResult::IoError},
    };
    for (const AckCase& c : cases) {
        uint8_t ack[12] = {};
        std::memcpy(ack, block.constData(), 8);
        reseal(ack);
        c.change(ack);
        EXPECT_EQ(CheckAcknowledgement(block, ack, c.received, c.readResult, c.driver), c.expected) << c.name;
    }
}

class DriverTransfer : public PrinterTest, public ::testing::WithParamInterface<std::tuple<DownloadDriver, int>> {};

TEST_P(DriverTransfer, StoresTheFileByteForByte)
{
    const auto [driver, size] = GetParam();
    StartPrinter();
    const QByteArray data = PatternBytes(size);
    ASSERT_TRUE(AcquirePort());
    StartDownload(driver, QStringLiteral("E_PIC.GRF"));
    ASSERT_TRUE(AwaitDownloadStart());

    // The threaded driver runs through the worker, which sends the blocks, asks for the list and
    // the space, and gives the port back itself. The timer driver's blocks are sent one by one
    // from here, so that branch releases the port.
    if (driver == DownloadDriver::Threaded) {
        auto transfer = std::make_shared<DownloadTransfer>();
        transfer->Reset(data);
        transfer->listKey = QString::fromLatin1(Key_bitmaps);
        WorkerTransfer run(transfer);
        ASSERT_TRUE(run.Ended());
        const auto& completion = run.completion;
        EXPECT_EQ(completion->outcome, TransferOutcome::Completed);
        EXPECT_EQ(completion->listReply, "E:PIC.GRF");
        EXPECT_EQ(completion->space.used, QString::number(size));
        EXPECT_EQ(transfer->freeSpace, 4096000 - size);
        EXPECT_FALSE(PortHeld());
    } else {
        for (int block = 0; block < DownloadBlockCount(size); ++block)
            ASSERT_EQ(SendDownloadBlock(data, static_cast<uint32_t>(block), driver), BlockResult::Accepted) << block;
        ReleasePort();
    }
    EXPECT_EQ(Count("download-block"), DownloadBlockCount(size));
    EXPECT_EQ(Count("download-block-refused"), 0);
    // For size 0 no block goes out, yet the printer must hold a file: a missing one would not
    // compare equal to an empty vector.
    EXPECT_EQ(Stored(*printer, driver, "E_PIC.GRF"), ToVector(data));
}

// 1023, 1024 and 1025 lie around the block limit and need 1, 1 and 2 blocks; 3 * 1024 + 5 = 3077
// needs 4, the last carrying 5 bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, DriverTransfer,
                         ::testing::Combine(::testing::Values(DownloadDriver::Threaded, DownloadDriver::Timer),
                                            ::testing::Values(0, 1, 1023, 1024, 1025, 3 * 1024 + 5)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == DownloadDriver::Threaded ? "Threaded" : "Timer") +
                                    "_" + std::to_string(std::get<1>(info.param)) + "bytes";
                         });

// The block number counts from 0. With startAnswered false no transfer begins, and outcome is not
// looked at.
struct FaultCase {
    const char* name;
    DownloadFault fault;
    uint32_t block;
    bool startAnswered;
    TransferOutcome outcome;
};

class InjectedFault : public PrinterTest, public ::testing::WithParamInterface<FaultCase> {};

// Every fault ends the transfer at its block with the port released; the next download into
// the same printer works.
TEST_P(InjectedFault, StopsAtItsBlockReleasesThePortAndTheNextDownloadWorks)
{
    const FaultCase& c = GetParam();
    StartPrinter();
    InjectDownloadFault(c.fault, c.block);
    // 3089 bytes make four blocks, 0 to 3, so a fault in block 1 or 2 still has blocks after it
    // that must not go out.
    const QByteArray data = PatternBytes(3 * 1024 + 17);
    const auto download = [&](TransferOutcome& outcome) {
        if (!AcquirePort()) return false;
        KeyDoArgs(QString::fromLatin1(Key_download), QString::fromLatin1(Key_fonts), QStringLiteral("E_F.TTF"));
        if (!AwaitDownloadStart()) {
            // No transfer exists yet that could give the port back, so it is released here.
            ReleasePort();
            return false;
        }
        auto transfer = std::make_shared<DownloadTransfer>();
        transfer->Reset(data);
        transfer->listKey = QString::fromLatin1(Key_fonts);
        WorkerTransfer run(transfer);
        if (!run.Ended()) return false;
        outcome = run.completion->outcome;
        // Nothing in this test sets cancel: a transfer that fails is expected to have raised the
        // flag itself, with the same value the cancelling test writes.
        if (outcome != TransferOutcome::Completed) EXPECT_EQ(transfer->cancel, -1);
        return true;
    };

    TransferOutcome outcome = TransferOutcome::Completed;
    EXPECT_EQ(download(outcome), c.startAnswered) << c.name;
    if (c.startAnswered) {
        // The limit below is block + 1 because blocks count from 0: a fault in block 1 allows
        // blocks 0 and 1. It is an upper limit, so a faulty block that was not counted passes too.
        EXPECT_EQ(outcome, c.outcome);
        // Nothing after the faulty block was sent.
        EXPECT_LE(Count("download-block") + Count("download-block-refused"), static_cast<int>(c.block) + 1);
    } else {
        EXPECT_EQ(Count("download-block"), 0);
    }
    EXPECT_FALSE(PortHeld());

    printer->clearTranscript();
    // The fault is not injected again and must not strike a second time: the printer has to take a
    // new start request after the broken file and store the whole of the new one under the same
    // name.
    ASSERT_TRUE(download(outcome));
    EXPECT_EQ(outcome, TransferOutcome::Completed);
    EXPECT_EQ(printer->storedFile("fonts", "E_F.TTF"), ToVector(data));
}

// A bad acknowledgement checksum is the one fault that ends as ChecksumError. NoOk leaves the
// start request unanswered, so its outcome value is unused.
INSTANTIATE_TEST_SUITE_P(
    Faults, InjectedFault,
    ::testing::Values(FaultCase{"NoOk", DownloadFault::NoOk, 0, false, TransferOutcome::IoError},
                      FaultCase{"WrongEcho", DownloadFault::WrongEcho, 1, true, TransferOutcome::IoError},
                      FaultCase{"Status", DownloadFault::Status, 2, true, TransferOutcome::IoError},
                      FaultCase{"AckChecksum", DownloadFault::AckChecksum, 1, true, TransferOutcome::ChecksumError},
                      FaultCase{"Silence", DownloadFault::Silence, 1, true, TransferOutcome::IoError},
                      FaultCase{"Drop", DownloadFault::Drop, 2, true, TransferOutcome::IoError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrinterTest, CancellingStopsBeforeTheNextBlockAndReleasesThePort)
{
    // A printer that takes its time over each acknowledgement, so the transfer is still under
    // way when the cancel comes.
    virtualprinter::Profile slow;
    // Forty blocks at 20 ms each take at least 800 ms, against about 60 ms for the three blocks
    // waited for below.
    slow.faults.delayMs = 20;
    StartPrinter(slow);
    const QByteArray data = PatternBytes(40 * 1024);
    ASSERT_TRUE(AcquirePort());
    KeyDoArgs(QString::fromLatin1(Key_download), QString::fromLatin1(Key_bitmaps), QStringLiteral("E_BIG.GRF"));
    ASSERT_TRUE(AwaitDownloadStart());
    auto transfer = std::make_shared<DownloadTransfer>();
    transfer->Reset(data);
    transfer->listKey = QString::fromLatin1(Key_bitmaps);
    WorkerTransfer run(transfer);
    ASSERT_TRUE(WaitFor([&] { return transfer->blocksSent >= 3; }));
    transfer->cancel = -1;
    // Read after the flag is set, not before: a block sent between the two statements would
    // otherwise count as sent after the cancel.
    const int sentAtCancel = transfer->blocksSent;
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.completion->outcome, TransferOutcome::Cancelled);
    const std::vector<int>& progress = run.progress;
    // At most the block under way when the flag was set went out after it.
    EXPECT_LE(transfer->blocksSent, sentAtCancel + 1);
    EXPECT_LT(transfer->blocksSent, transfer->blockCount);
    EXPECT_EQ(Count("download-block"), transfer->blocksSent.load());
    EXPECT_FALSE(PortHeld());
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LT(progress.back(), transfer->blockCount);

    // The port opens afresh for the next download.
    ASSERT_TRUE(AcquirePort());
    KeyDoArgs(QString::fromLatin1(Key_download), QString::fromLatin1(Key_bitmaps), QStringLiteral("E_S.GRF"));
    EXPECT_TRUE(AwaitDownloadStart());
    // Sequence 0 is accepted, so the new start request has put the unfinished file behind it and
    // the block numbers start over.
    EXPECT_EQ(SendDownloadBlock(data.left(10), 0, DownloadDriver::Threaded), BlockResult::Accepted);
}

TEST_F(PrinterTest, ProgressEndsWithTheWholeFile)
{
    StartPrinter();
    ASSERT_TRUE(AcquirePort());
    KeyDoArgs(QString::fromLatin1(Key_download), QString::fromLatin1(Key_bitmaps), QStringLiteral("E_P.GRF"));
    ASSERT_TRUE(AwaitDownloadStart());
    auto transfer = std::make_shared<DownloadTransfer>();
    // 5117 bytes are 4 full blocks and one of 1021. The last progress value must be 5, so a
    // part-filled kilobyte counts as a whole one.
    transfer->Reset(PatternBytes(5 * 1024 - 3));
    WorkerTransfer run(transfer);
    ASSERT_TRUE(run.Ended());
    ASSERT_FALSE(run.progress.empty());
    EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
    EXPECT_EQ(run.progress.back(), 5);
}

TEST_F(PrinterTest, StorageAnswersFollowDownloadsAndDeletes)
{
    virtualprinter::Profile profile;
    profile.ramCapacity = 3000;
    StartPrinter(profile);
    ASSERT_TRUE(AcquirePort());
    const auto send = [&](const QString& name, const QByteArray& data) {
        KeyDoArgs(QString::fromLatin1(Key_download), QString::fromLatin1(Key_fonts), name);
        if (!AwaitDownloadStart()) return BlockResult::IoError;
        for (int block = 0; block < DownloadBlockCount(data.size()); ++block) {
            const BlockResult result = SendDownloadBlock(data, static_cast<uint32_t>(block), DownloadDriver::Threaded);
            if (result != BlockResult::Accepted) return result;
        }
        return BlockResult::Accepted;
    };
    EXPECT_EQ(send(QStringLiteral("R_A.TTF"), PatternBytes(2000)), BlockResult::Accepted);
    EXPECT_EQ(send(QStringLiteral("E_B.TTF"), PatternBytes(100)), BlockResult::Accepted);
    // The R_ file alone counts against the RAM: 3000 - 2000 = 1000 remain, and the 100 bytes of
    // E_B.TTF are not in the figure.
    SpaceAnswer ram = QueryStorageSpace(StorageItemRam);
    EXPECT_EQ(ram.used, "2000");
    EXPECT_EQ(ram.remaining, "1000");
    EXPECT_EQ(ram.freeBytes(), 1000);
    EXPECT_EQ(KeyGetVal(QString::fromLatin1(Key_fonts)), "E:B.TTF,R:A.TTF");
    // A file that no longer fits is refused at the block that overflows, and nothing of it stays.
    EXPECT_EQ(send(QStringLiteral("R_C.TTF"), PatternBytes(900)), BlockResult::Accepted);
    // After 2000 + 900 bytes there is room for 100, so the first block of R_D.TTF, with 1024, is
    // already too much and the second is not sent.
    EXPECT_EQ(send(QStringLiteral("R_D.TTF"), PatternBytes(1500)), BlockResult::IoError);
    EXPECT_EQ(Count("download-block-refused"), 1);
    EXPECT_FALSE(printer->storedFile("fonts", "R_D.TTF"));

    EXPECT_TRUE(DeleteStoredFile(QString::fromLatin1(Key_fonts), QStringLiteral("R_A.TTF")));
    EXPECT_FALSE(printer->storedFile("fonts", "R_A.TTF"));
    // 2900 - 2000 = 900: the refused file has left nothing behind in the count either.
    EXPECT_EQ(QueryStorageSpace(StorageItemRam).used, "900");
    const QList<StoredFileRow> rows = ParseStoredFileList(KeyGetVal(QString::fromLatin1(Key_fonts)));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[0].ram);
    EXPECT_EQ(rows[0].name, "B.TTF");
    EXPECT_TRUE(rows[1].ram);
    EXPECT_EQ(rows[1].name, "C.TTF");
}

TEST(SpaceInfo, FillsBothPlaceholdersWithThousandsSeparators)
{
    // The separators follow the default locale, so it is fixed here. It is process-wide and stays
    // set after this test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The first field is the remaining space and fills {0}, the second is the used space and fills
    // {1}.
    SpaceAnswer answer{QStringLiteral("1048576"), QStringLiteral("2048")};
    EXPECT_EQ(SpaceInfoText(QStringLiteral("Free: {0}, used: {1}"), answer), "Free: 1,048,576, used: 2,048");
    EXPECT_FALSE(SpaceAnswer{}.answered());
}

// The printer's side: blocks that break the start request's rules are refused with a status,
// and nothing of them is stored.
TEST(VirtualPrinterDownloads, RefusesBlocksAgainstTheRulesOfTheStartRequest)
{
    struct Case {
        const char* name;
        bool library;
        std::function<void(QByteArray&)> change;
        uint8_t status;
    };
    const QByteArray data = PatternBytes(700);
    // Writes the checksum of the first covered bytes. 710 is the 10-byte header plus the 700
    // payload bytes, without the padding, so a font case can change something else and still carry
    // a valid checksum.
    const auto sum = [](QByteArray& block, int covered) {
        const uint16_t s = Sum16(block, covered);
        block[1034] = static_cast<char>(s & 0xFF);
        block[1035] = static_cast<char>(s >> 8);
    };
    // The padding case fills bytes 710 to 1033 with 0xFF but leaves them out of the sum, so status
    // 4 comes from the padding and not from the checksum. In the library case the same short sum
    // misses 324 × 255 = 82620, which is 17084 in sixteen bits, so the block fails with status 1.
    const std::vector<Case> cases = {
        {"accepted", false, [](QByteArray&) {}, 0},
        {"checksum off by one", false, [](QByteArray& b) { b[1034] = static_cast<char>(b[1034] + 1); }, 1},
        {"sequence skipped", false, [&](QByteArray& b) { b[4] = 1; sum(b, 710); }, 2},
        {"library padding in a font download", false, [&](QByteArray& b) { for (int i = 710; i < 1034; ++i) b[i] = '\xFF'; sum(b, 710); }, 4},
        {"font checksum in a library download", true, [&](QByteArray& b) { sum(b, 710); }, 1},
    };
    for (const Case& c : cases) {
        // A new printer for each case, fed directly without a port, so that a refused block cannot
        // affect the next case.
        virtualprinter::VirtualPrinter printer;
        const std::string start = c.library ? "\x1B\x1C& V1 do \"userfont_download\" \"gbk\"\r\n"
                                            : "\x1B\x1C& V1 do \"download\" \"fonts\" \"E_F.TTF\"\r\n";
        EXPECT_EQ(printer.receive(std::vector<uint8_t>(start.begin(), start.end())), (std::vector<uint8_t>{'O', 'K'}));
        QByteArray block = BuildDownloadBlock(data, 0, c.library ? DownloadDriver::Timer : DownloadDriver::Threaded);
        c.change(block);
        const std::vector<uint8_t> ack = printer.receive(ToVector(block));
        ASSERT_EQ(ack.size(), 12u) << c.name;
        // A refusal has the same form as an acceptance: echo and checksum must be right, and byte
        // 8 carries the reason.
        EXPECT_EQ(std::vector<uint8_t>(ack.begin(), ack.begin() + 8), ToVector(block.left(8))) << c.name;
        EXPECT_EQ(ack[8], c.status) << c.name;
        EXPECT_EQ(Sum16(QByteArray(reinterpret_cast<const char*>(ack.data()), 10), 10), ack[10] | (ack[11] << 8)) << c.name;
        const auto stored = c.library ? printer.storedFile("userfont", "gbk") : printer.storedFile("fonts", "E_F.TTF");
        // The 700 bytes fit in one block, so an accepted block completes the file and it is stored
        // at once.
        EXPECT_EQ(stored.has_value(), c.status == 0) << c.name;
        if (stored) EXPECT_EQ(*stored, ToVector(data)) << c.name;
    }
}
