// The update steps without windows: a whole firmware update and whole packages into the
// virtual printer, byte for byte on the wire, the waits they take, and the final status poll
// against a scripted port that answers on a chosen read.
#include <deque>
#include <optional>
#include <thread>

#include "FirmwareUpdate.h"
#include "ScriptedLibrary.h"
#include "UpdatePackage.h"
#include "firmware_fixture.h"

using namespace firmware;
using virtualprinter::UpdateFault;

namespace {

class ExchangeTest : public UpdateTest {
protected:
    virtualprinter::Profile Profile(uint32_t packLength = 4096)
    {
        virtualprinter::Profile profile;
        profile.packLength = packLength;
        profile.version = {1, 0, 0};
        return profile;
    }

    // Runs a firmware update to its end or first failure; answers the last step.
    FirmwareStep RunFirmware(const QByteArray& file)
    {
        EXPECT_EQ(TsplBinding().Open(CurPortString), 0);
        FirmwareUpdate update(file, CurPortString, link);
        FirmwareStep step = update.EnterUpdateMode();
        while (step.failure == FirmwareFailure::None && !update.Finished()) step = update.SendNextPacket();
        return step;
    }

    PackageStep RunPackage(const QByteArray& package)
    {
        EXPECT_EQ(KeyDo(QString::fromLatin1("\"dfu\"")), 0);
        EXPECT_EQ(TsplBinding().Open(CurPortString), 0);
        const PackageLayout layout = WalkPackage(package);
        PackageUpdate update(package, link);
        PackageStep step = update.Step();
        while (step.outcome == PackageOutcome::Continue) step = update.Step();
        return step;
    }

    UpdateLink link;
};

}  // namespace

TEST_F(ExchangeTest, AFirmwareUpdateSendsEveryPacketAndThePrinterReportsItsNewVersion)
{
    StartPrinter(Profile());
    // 10000 bytes in packets of 4096: 4096, 4096 and 1808.
    const std::vector<uint8_t> image = virtualprinter::MakeFirmwareImage(PatternBytes(10000 - 16), {2, 5, 1, 0});
    ASSERT_EQ(image.size(), 10000u);
    const FirmwareStep last = RunFirmware(ToBytes(image));
    EXPECT_EQ(last.failure, FirmwareFailure::None);
    EXPECT_TRUE(last.finished);

    // The update-mode request, then the packet-length question, then the packets.
    EXPECT_EQ(Received("update-mode"), (std::vector<std::vector<uint8_t>>{{0x1D, 0x75, 0x55, 0xAA}}));
    std::vector<std::vector<uint8_t>> packets = Received("firmware-packet");
    for (auto& packet : Received("firmware-packet-last")) packets.push_back(packet);
    ASSERT_EQ(packets.size(), 3u);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 4096}, {4096, 4096}, {8192, 1808}};
    for (size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE(i);
        const QByteArray sent = ToBytes(packets[i]);
        EXPECT_EQ(sent, BuildFirmwarePacket(ToBytes(image), expected[i].first, static_cast<int>(expected[i].second)));
    }
    // 4 s after the update-mode request, 50 ms before the packet length is read, 1 s per packet.
    EXPECT_EQ(Waits(), (std::vector<int>{4000, 50, 1000, 1000, 1000}));
    EXPECT_EQ(printer->key("version"), std::optional<std::string>("2.5.1"));
    EXPECT_EQ(printer->profile().version, (std::vector<uint8_t>{2, 5, 1}));
    EXPECT_EQ(printer->updateMode(), "none");
    EXPECT_EQ(printer->updatesCompleted(), 1);
}

TEST_F(ExchangeTest, AnEmptyFileSendsOnePacketOfLengthZeroAndFinishes)
{
    StartPrinter(Profile());
    const FirmwareStep last = RunFirmware(QByteArray());
    EXPECT_EQ(last.failure, FirmwareFailure::None);
    EXPECT_TRUE(last.finished);
    const auto packets = Received("firmware-packet");
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(ToBytes(packets[0]), BuildFirmwarePacket(QByteArray(), 0, 0));
}

TEST_F(ExchangeTest, APacketLengthAnswerOfThreeBytesStopsBeforeAnyPacket)
{
    virtualprinter::Profile profile = Profile();
    profile.faults.shortReply = 3;
    StartPrinter(profile);
    const FirmwareStep step = RunFirmware(ToBytes(PatternBytes(5000)));
    EXPECT_EQ(step.failure, FirmwareFailure::PackLength);
    EXPECT_EQ(step.received, 3);
    EXPECT_TRUE(Received("firmware-packet").empty());
    EXPECT_TRUE(Received("firmware-packet-refused").empty());
}

TEST_F(ExchangeTest, PackagesGoOutAsHeadersWithTheirDataInChunksOf1024)
{
    using virtualprinter::PackageEntry;
    struct Case {
        const char* name;
        std::vector<PackageEntry> entries;
        std::vector<std::pair<std::string, size_t>> wire;  // kind and size of each request
    };
    const Case cases[] = {
        {"one entry of 2500 bytes", {{1, "FW", "3.1.4", PatternBytes(2500)}}, {{"package-header", 76}, {"package-data", 1024}, {"package-data", 1024}, {"package-data", 452}}},
        {"entries of 100 and 3000 bytes", {{2, "FONT", "1.0.0", PatternBytes(100)}, {1, "FW", "3.1.4", PatternBytes(3000)}}, {{"package-header", 76}, {"package-data", 100}, {"package-header", 76}, {"package-data", 1024}, {"package-data", 1024}, {"package-data", 952}}},
        {"an entry of 0 bytes is only its header", {{3, "NOTHING", "", {}}, {1, "FW", "3.1.4", PatternBytes(10)}}, {{"package-header", 76}, {"package-header", 76}, {"package-data", 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartPrinter(Profile());
        const QByteArray package = ToBytes(virtualprinter::MakePackage(c.entries));
        const PackageStep last = RunPackage(package);
        EXPECT_EQ(last.outcome, PackageOutcome::Success);
        std::vector<std::pair<std::string, size_t>> wire;
        std::vector<uint8_t> stream;
        for (const auto& entry : printer->transcript()) {
            if (entry.direction != virtualprinter::TranscriptEntry::Direction::In) continue;
            // The chunk that completes the package is answered with the final status.
            const std::string kind = entry.kind == "package-done" ? "package-data" : entry.kind;
            if (kind != "package-header" && kind != "package-data") continue;
            wire.emplace_back(kind, entry.bytes.size());
            stream.insert(stream.end(), entry.bytes.begin(), entry.bytes.end());
        }
        EXPECT_EQ(wire, c.wire);
        // Headers go out unchanged, the first four bytes included.
        EXPECT_EQ(ToBytes(stream), package);
        for (const PackageEntry& entry : c.entries) EXPECT_EQ(printer->packageEntry(entry.name), entry.data);
        EXPECT_EQ(printer->key("version"), std::optional<std::string>("3.1.4"));
        // 100 ms before each header's status; the final status was there at the first read.
        EXPECT_EQ(Waits(), std::vector<int>(c.entries.size(), 100));
        std::lock_guard lock(mutex);
        waits.clear();
    }
}

TEST_F(ExchangeTest, AHeaderAnsweredWithStatusFourStopsAndSendsNothingMore)
{
    StartPrinter(Profile());
    InjectUpdateFault(UpdateFault::Status, 0, 4);
    const QByteArray package = ToBytes(virtualprinter::MakePackage({{1, "FW", "2.0.0", PatternBytes(3000)}}));
    const PackageStep step = RunPackage(package);
    EXPECT_EQ(step.outcome, PackageOutcome::Refused);
    EXPECT_EQ(step.status, 4);
    EXPECT_EQ(PackageStatusText(step.status), LangText(QStringLiteral("FormGDL_err_Storage ")));
    EXPECT_EQ(Received("package-header").size() + Received("package-header-refused").size(), 1u);
    EXPECT_TRUE(Received("package-data").empty());
    EXPECT_EQ(printer->updateMode(), "package");
}

// ---- The final status poll against a scripted port ----

TEST_F(ExchangeTest, TheFinalPollTakesAZeroWithinOneHundredReadsAndNotAtTheLast)
{
    struct Case {
        const char* name;
        int silentReads;                // reads that bring nothing before the answer
        std::optional<uint8_t> answer;  // none: the printer never answers
        PackageOutcome outcome;
        int reads;
    };
    const Case cases[] = {
        {"zero at once", 0, 0, PackageOutcome::Success, 1},
        {"zero at the 100th read", 99, 0, PackageOutcome::Success, 100},
        {"zero only at the 101st read", 100, 0, PackageOutcome::NoStatus, 101},
        {"silence", 101, std::nullopt, PackageOutcome::NoStatus, 101},
        {"status 5", 3, 5, PackageOutcome::Refused, 4},
    };
    TsplBinding().SetApi(ScriptedLibrary::Api());
    ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::deque<ScriptedLibrary::Reply> replies(static_cast<size_t>(c.silentReads));  // nothing, 0
        if (c.answer) replies.push_back({.bytes = {*c.answer}});
        ScriptedLibrary::ClearCalls();
        ScriptedLibrary::Load({.replies = replies});
        {
            std::lock_guard lock(mutex);
            waits.clear();
        }
        // An empty package goes straight to the final poll.
        UpdateLink poll;
        PackageUpdate update(QByteArray(), poll);
        ASSERT_TRUE(update.AtFinalPhase());
        const PackageStep step = update.Step();
        EXPECT_TRUE(step.finalPhase);
        EXPECT_EQ(step.outcome, c.outcome);
        EXPECT_EQ(ScriptedLibrary::Count("read"), c.reads);
        if (c.outcome == PackageOutcome::Refused) {
            EXPECT_EQ(step.status, *c.answer);
        }
        // 1 s after every read that brought nothing.
        const int silent = c.answer ? c.silentReads : c.reads;
        EXPECT_EQ(Waits(), std::vector<int>(static_cast<size_t>(silent), 1000));
    }
}

TEST_F(ExchangeTest, ACancelEndsAWaitAtOnceAndStopsBeforeTheNextRead)
{
    TsplBinding().SetApi(ScriptedLibrary::Api());
    ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    SetUpdatePauseHook(nullptr);  // the real wait: a cancel must cut it short
    ScriptedLibrary::Reset();
    UpdateLink poll;
    PackageUpdate update(QByteArray(), poll);
    PackageStep step;
    // A std::thread, so the thread sanitizer sees the step handed over at the join.
    std::thread worker([&] { step = update.Step(); });
    const bool reading = WaitFor([] { return ScriptedLibrary::Count("read") >= 1; });
    QElapsedTimer timer;
    timer.start();
    poll.Cancel();
    worker.join();
    ASSERT_TRUE(reading);
    EXPECT_LT(timer.elapsed(), 900);  // well inside the 1 s wait after the first read
    EXPECT_EQ(step.outcome, PackageOutcome::Cancelled);
    EXPECT_EQ(ScriptedLibrary::Count("read"), 1);
}

// ---- Numbers from the printer that steer what is sent ----

TEST_F(ExchangeTest, APacketLengthOutsideItsRangeIsRefusedNamedAndNoPacketGoesOut)
{
    struct Case {
        uint32_t packetLength;
        bool taken;
    };
    const Case cases[] = {
        {0, false},
        {1, false},
        {127, false},
        {128, true},
        {16384, true},
        {16385, false},
        {65535, false},
        {64 * 1024, false},
        {0xFFFFFFFFu, false},
    };
    const QByteArray image = ToBytes(virtualprinter::MakeFirmwareImage(PatternBytes(20000 - 16), {2, 0, 0}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packetLength);
        StartPrinter(Profile(c.packetLength));
        const FirmwareStep step = RunFirmware(image);
        TsplBinding().Close();
        if (c.taken) {
            EXPECT_EQ(step.failure, FirmwareFailure::None);
            EXPECT_TRUE(step.finished);
            continue;
        }
        EXPECT_EQ(step.failure, FirmwareFailure::PackLengthRange);
        EXPECT_EQ(step.value, c.packetLength);
        EXPECT_TRUE(FirmwareFailureText(step, CurPortString).contains(QString::number(c.packetLength)));
        EXPECT_TRUE(Received("firmware-packet").empty());
        EXPECT_TRUE(Received("firmware-packet-refused").empty());
        EXPECT_TRUE(Received("firmware-packet-last").empty());
    }
}

TEST_F(ExchangeTest, AnAcknowledgementEchoingAnotherOffsetIsAnErrorNotProgress)
{
    // 10000 bytes in packets of 4096 (offsets 0, 4096, 8192); the packet whose answer echoes
    // the wrong offset ends the update there, and the update is never finished.
    const auto ack = [](uint32_t offset) {
        return ScriptedLibrary::Reply{.bytes = {0x1B, 0x1C, 0x26, static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8),
                                                static_cast<uint8_t>(offset >> 16), static_cast<uint8_t>(offset >> 24), 0}};
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> echoed;  // what the printer echoes for each packet
        int packets;                   // packets written
        uint32_t value;
        qint64 offset;
    };
    const Case cases[] = {
        {"the first packet answered as the second", {4096}, 1, 4096, 0},
        {"the second answered as the first again", {0, 0}, 2, 0, 4096},
        {"the last answered with garbage", {0, 4096, 0x09090909}, 3, 0x09090909, 8192},
    };
    TsplBinding().SetApi(ScriptedLibrary::Api());
    ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::deque<ScriptedLibrary::Reply> replies = {{.bytes = {0x00, 0x10, 0x00, 0x00}}};  // pack_length 4096
        for (uint32_t offset : c.echoed) replies.push_back(ack(offset));
        ScriptedLibrary::ClearCalls();
        ScriptedLibrary::Load({.replies = replies});
        UpdateLink run;
        const QByteArray image = ToBytes(PatternBytes(10000));
        FirmwareUpdate update(image, CurPortString, run);
        FirmwareStep step = update.EnterUpdateMode();
        while (step.failure == FirmwareFailure::None && !update.Finished()) step = update.SendNextPacket();
        EXPECT_EQ(step.failure, FirmwareFailure::AckOffset);
        EXPECT_FALSE(step.finished);
        EXPECT_EQ(step.value, c.value);
        EXPECT_EQ(step.offset, c.offset);
        EXPECT_EQ(update.PacketIndex(), c.packets);
        const QString text = FirmwareFailureText(step, CurPortString);
        EXPECT_TRUE(text.contains(QString::number(c.value)) && text.contains(QString::number(c.offset))) << text.toStdString();
        int packets = 0;
        for (const std::vector<uint8_t>& written : ScriptedLibrary::Writes())
            packets += ToBytes(written).startsWith(FirmwarePacketLine());
        EXPECT_EQ(packets, c.packets);
    }
}
