// The step-by-step transfers run without windows, as the command line runs them: one tick of
// the windows' form timer before every step (so a data chunk that gets no answer never follows
// the one before it at once), and a firmware update reported finished only once the printer
// accepted every packet.
#include "DownloadEngine.h"
#include "TransferPacing.h"
#include "firmware_fixture.h"

using namespace firmware;
using virtualprinter::UpdateFault;

namespace {

class PacingTest : public UpdateTest {
protected:
    void StartUpdatePrinter()
    {
        virtualprinter::Profile profile;
        // With this pack length the firmware image used below goes out as three packets, which the
        // expected patterns and packet counts rely on.
        profile.packLength = 4096;
        StartPrinter(profile);
    }

    void ClearEvents()
    {
        // The event list is shared, so this and Pattern both hold its mutex while they touch it.
        std::lock_guard lock(PortWatch::EventsMutex());
        PortWatch::Events().clear();
    }

    // The writes that are steps and the ticks, in order: "T" a tick, "W" a step's write; other
    // writes and waits left out.
    std::string Pattern(const std::function<bool(const QByteArray&)>& isStep)
    {
        std::lock_guard lock(PortWatch::EventsMutex());
        std::string pattern;
        // An event is either a write with its bytes or a wait with its length. A wait is taken for
        // a tick by its length alone, so another wait of exactly TransferTickMs would also show up
        // as a T.
        for (const WireEvent& event : PortWatch::Events()) {
            if (event.write && isStep(event.bytes)) pattern += 'W';
            if (!event.write && event.milliseconds == TransferTickMs) pattern += 'T';
        }
        return pattern;
    }

    // The fixture is built anew for each test, so a cancel on this link cannot reach another test.
    // The cases within one test do share it.
    UpdateLink link;
};

}  // namespace

TEST_F(PacingTest, EveryStepOfEachTransferWaitsOneTickOfTheWindowsTimer)
{
    const auto any = [](const QByteArray&) { return true; };
    struct Case {
        const char* name;
        std::function<void()> run;
        std::function<bool(const QByteArray&)> isStep;
        std::string pattern;
    };
    const Case cases[] = {
        {"font library of three blocks",
         [this] {
             KeyDoQuoted(QString::fromLatin1(Key_userfont_download), QStringLiteral("gbk"));
             ASSERT_TRUE(AwaitDownloadStart());
             // The events are cleared after the download request and before the first block. The
             // pattern of this case counts any write as a step, so the request would otherwise add
             // a W in front.
             ClearEvents();
             // 2 * 1024 + 5 bytes make blocks of 1024, 1024 and 5 bytes, hence three pairs of tick
             // and write.
             EXPECT_EQ(RunFontLibraryTransfer(ToBytes(PatternBytes(2 * 1024 + 5)), link), TransferOutcome::Completed);
             EXPECT_EQ(printer->storedFile("userfont", "gbk"), PatternBytes(2 * 1024 + 5));
         },
         any, "TWTWTW"},
        {"firmware of three packets",
         [this] {
             ASSERT_EQ(TsplBinding().Open(CurPortString), 0);
             ClearEvents();
             FirmwareUpdate update(ToBytes(virtualprinter::MakeFirmwareImage(PatternBytes(10000 - 16), {2, 0, 0})),
                                   CurPortString, link);
             // The update writes more than packets, so this case counts just the writes that begin
             // with the packet line. The other requests are covered by the exact list of waits:
             // 4000 and 50 once, then 10 and 1000 for each of the three packets.
             const FirmwareStep last = RunFirmwareUpdate(update, link);
             EXPECT_TRUE(last.finished);
             // The update-mode request and the packet-length question come before the first tick.
             EXPECT_EQ(Waits(), (std::vector<int>{4000, 50, 10, 1000, 10, 1000, 10, 1000}));
         },
         [](const QByteArray& bytes) { return bytes.startsWith(FirmwarePacketLine()); }, "TWTWTW"},
        {"package of two headers and four data chunks, then its final status",
         [this] {
             ASSERT_EQ(KeyDo(QStringLiteral("\"dfu\"")), 0);
             ASSERT_EQ(TsplBinding().Open(CurPortString), 0);
             ClearEvents();
             const QByteArray package = ToBytes(virtualprinter::MakePackage(
                 {{2, "FONT", "1.0.0", PatternBytes(100)}, {1, "FW", "4.2.0", PatternBytes(3000)}}));
             PackageUpdate update(package, link);
             std::vector<qint64> progress;
             EXPECT_EQ(RunPackageUpdate(update, link, [&](qint64 steps) { progress.push_back(steps); }).outcome,
                       PackageOutcome::Success);
             // Two headers plus one chunk for 100 bytes and three for 3000 give six steps. The
             // callback comes a seventh time with the count still at 6, for the final status,
             // which matches the last T of the pattern that has no W behind it.
             EXPECT_EQ(progress, (std::vector<qint64>{1, 2, 3, 4, 5, 6, 6}));
         },
         any, "TWTWTWTWTWTWT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartUpdatePrinter();
        {
            std::lock_guard lock(mutex);
            waits.clear();
        }
        // A failing ASSERT inside the lambda leaves the lambda alone; the pattern is still
        // compared and the port still closed before the next case.
        c.run();
        EXPECT_EQ(Pattern(c.isStep), c.pattern);
        TsplBinding().Close();
    }
}

TEST_F(PacingTest, AFirmwareUpdateIsFinishedOnlyWhenThePrinterAcceptedEveryPacket)
{
    // Marks the last packet, whatever its number. Other values of "at" count packets from 0, so 1
    // is the second.
    const uint32_t last = virtualprinter::kUpdateAtLast;
    struct Case {
        const char* name;
        UpdateFault fault;
        uint32_t at;
        uint8_t status;
        FirmwareFailure failure;
    };
    // The wrong CRC comes with status 0 and must still fail: a good status alone does not accept a
    // packet. The refusal, the silence and the drop all end in the same failure value.
    const Case cases[] = {
        {"every packet accepted", UpdateFault::None, 0, 0, FirmwareFailure::None},
        {"last packet refused with status 6", UpdateFault::Status, last, 6, FirmwareFailure::Acknowledgement},
        {"last packet's CRC reported wrong", UpdateFault::WrongCrc, last, 0, FirmwareFailure::Acknowledgement},
        {"no answer to the last packet", UpdateFault::Silence, last, 0, FirmwareFailure::Acknowledgement},
        {"connection dropped at the last packet", UpdateFault::Drop, last, 0, FirmwareFailure::Acknowledgement},
        {"no answer to the second packet", UpdateFault::Silence, 1, 0, FirmwareFailure::Acknowledgement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartUpdatePrinter();
        InjectUpdateFault(c.fault, c.at, c.status);
        ASSERT_EQ(TsplBinding().Open(CurPortString), 0);
        // A link of its own for each case, so nothing a faulty run leaves in it carries over.
        UpdateLink runLink;
        FirmwareUpdate update(ToBytes(virtualprinter::MakeFirmwareImage(PatternBytes(10000 - 16), {2, 0, 0})),
                              CurPortString, runLink);
        int written = 0;
        // The callback keeps the latest packet count. A fault at the second packet stops the run
        // with 2 written, while one at the last packet leaves 3, the same as a complete update.
        const FirmwareStep step = RunFirmwareUpdate(update, runLink, [&](int packets) { written = packets; });
        EXPECT_EQ(step.failure, c.failure);
        EXPECT_EQ(step.finished, c.failure == FirmwareFailure::None);
        EXPECT_EQ(printer->updatesCompleted(), c.failure == FirmwareFailure::None ? 1 : 0);
        // Every packet may have gone out; only the answers make it finished.
        EXPECT_EQ(written, c.at == 1 ? 2 : 3);
        TsplBinding().Close();
    }
}

TEST_F(PacingTest, ACancelStopsEachTransferAtItsNextTick)
{
    StartUpdatePrinter();
    KeyDoQuoted(QString::fromLatin1(Key_userfont_download), QStringLiteral("gbk"));
    ASSERT_TRUE(AwaitDownloadStart());
    // Cancelled as the second block goes out: the third is never written.
    int written = 0;
    const TransferOutcome outcome = RunFontLibraryTransfer(ToBytes(PatternBytes(3 * 1024)), link, [&](int blocks) {
        written = blocks;
        // The cancel is raised from inside the progress call, after block 2 is counted, so the run
        // has to notice it before it writes the next block.
        if (blocks == 2) link.Cancel();
    });
    EXPECT_EQ(outcome, TransferOutcome::Cancelled);
    EXPECT_EQ(written, 2);
    // Counted at the printer as well, so a third block written without a progress call would be
    // found.
    EXPECT_EQ(Received("download-block").size(), 2u);
}
