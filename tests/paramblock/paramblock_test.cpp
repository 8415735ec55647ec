// The parameter block exchanges: request bytes per protocol, the reads of the reply with the
// completion read, the magic-before-checksum order, the checksum written into a copy; against
// a scripted library, then over TCP from the virtual printer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "Pause.h"
#include "ScriptedLibrary.h"
#include "TestState.h"
#include "UiServices.h"
#include "PrinterBinding.h"
#include "ParameterBlock.h"
#include "PortAccess.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"
#include "zemoio.h"

namespace {

using CallList = std::vector<std::string>;

// A block with recognisable settings and a right checksum.
ParameterBlock SampleBlock()
{
    ParameterBlock block{};
    // The cast keeps the low byte: index 37 gives 262, stored as 6. As 7 is odd, the 256 values
    // are all different, so a piece copied to the wrong place shows up in a comparison.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
    // Set before sealing because byte 0 is part of the sum. The sample then sums to 32260 =
    // 0x7E04, which puts 0x04 in byte 254 and 0x7E in byte 255.
    block[0] = ParameterBlockMagic;
    SealParameterBlock(block);
    return block;
}

// The range is not checked: from + count must not pass 256.
std::vector<uint8_t> Slice(const ParameterBlock& block, size_t from, size_t count)
{
    return std::vector<uint8_t>(block.begin() + from, block.begin() + from + count);
}

// Language texts in a program folder of the test's own, so each failure text is told apart;
// the rest of the state as at start, while it lives and after.
class LanguageFolder {
public:
    // The guard member is constructed before this body runs, so the folder and section set here
    // come after its work.
    LanguageFolder()
    {
        QDir(folder.path()).mkpath(QStringLiteral("files"));
        QFile file(folder.path() + QStringLiteral("/files/TagsmithForLabelLanguage.ini"));
        if (file.open(QIODevice::WriteOnly))
            file.write(
                "[1033]\r\n_Err_OpenPort=Open failed\r\n_Err_WriteData=Write failed\r\n"
                "_Err_ReadData=Read failed\r\n_Err_CheckSum=Checksum wrong\r\n_MSG_Title_Error=Error\r\n"
                "_Err_ParaSet=Parameter setting failed\r\n");
        // Closing flushes the text to disk before the folder and the section are set, so whatever
        // reads the file from then on finds it complete.
        file.close();
        SetProgramFolder(folder.path() + QLatin1Char('/'));
        SetLanguageSection(QStringLiteral("1033"));
    }

private:
    // Declared before the folder, so it is destroyed after the folder has been removed.
    TestStateGuard state;
    QTemporaryDir folder;
};

// Fills the block for the largest sum, seals it, then spoils one byte at a time and asks the check
// which fault it reports.
TEST(ParameterBlockFrame, ChecksumIsTheByteSumOfTheFirst254BytesLowByteFirst)
{
    // The largest sum a block can carry: 0x78 + 253 * 0xFF = 64635 = 0xFC7B.
    ParameterBlock block;
    block.fill(0xFF);
    block[0] = ParameterBlockMagic;
    // Were these two bytes counted, the sum would be 2 * 0xEE higher than the expected 0xFC7B.
    block[254] = 0xEE;  // not part of the sum
    block[255] = 0xEE;
    EXPECT_EQ(ParameterBlockChecksum(block), 0xFC7B);
    SealParameterBlock(block);
    EXPECT_EQ(block[254], 0x7B);
    EXPECT_EQ(block[255], 0xFC);
    EXPECT_EQ(CheckParameterBlock(block), ParameterBlockCheck::Ok);

    // Each case alters one byte of the sealed block and does not seal it again. Adding 1 to
    // setting 100 wraps 0xFF to 0, so the sum drops by 255 to 0xFB7C while the block still carries
    // 0xFC7B. The changed magic also puts the sum off by one, yet the magic is what gets reported.
    const struct {
        const char* name;
        int offset;
        int delta;
        ParameterBlockCheck expected;
    } cases[] = {
        {"high checksum byte off by one", 255, 1, ParameterBlockCheck::WrongChecksum},
        {"low checksum byte off by one", 254, 1, ParameterBlockCheck::WrongChecksum},
        {"setting changed", 100, 1, ParameterBlockCheck::WrongChecksum},
        {"magic wrong", 0, 1, ParameterBlockCheck::WrongMagic},
    };
    for (const auto& c : cases) {
        ParameterBlock changed = block;
        changed[c.offset] = static_cast<uint8_t>(changed[c.offset] + c.delta);
        EXPECT_EQ(CheckParameterBlock(changed), c.expected) << c.name;
    }
    // Magic is asked first: wrong in both reports the magic.
    ParameterBlock both = block;
    both[0] = 0;
    both[255] ^= 0xFF;
    EXPECT_EQ(CheckParameterBlock(both), ParameterBlockCheck::WrongMagic);
    // An all-zero block has sum 0 and stored checksum 0, which agree, so the magic alone keeps it
    // from passing as valid.
    EXPECT_EQ(CheckParameterBlock(ParameterBlock{}), ParameterBlockCheck::WrongMagic);
}

// Only ProtocolTspl has the text requests. The other protocols listed, and the number 200, share
// the two-byte form.
TEST(ParameterBlockFrame, RequestsDependOnTheProtocol)
{
    const struct {
        int32_t protocol;
        // The two-byte requests are built with an explicit length, so the comparison covers
        // exactly two bytes.
        QByteArray read;
        QByteArray write;
    } cases[] = {
        {ProtocolTspl, QByteArray("ZZZCR\n"), QByteArray("ZZZCW ")},
        {ProtocolEsc, QByteArray("\x12\x62", 2), QByteArray("\x12\x63", 2)},
        {ProtocolCpcl, QByteArray("\x12\x62", 2), QByteArray("\x12\x63", 2)},
        {ProtocolZpl, QByteArray("\x12\x62", 2), QByteArray("\x12\x63", 2)},
        {ProtocolEpl, QByteArray("\x12\x62", 2), QByteArray("\x12\x63", 2)},
        {200, QByteArray("\x12\x62", 2), QByteArray("\x12\x63", 2)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParameterBlockReadRequest(c.protocol), c.read) << c.protocol;
        EXPECT_EQ(ParameterBlockWriteRequest(c.protocol), c.write) << c.protocol;
    }
    // The hex form pins the last byte of each request: a line feed (0a) ends the read request,
    // while a space (20) ends the write request, with the block to follow.
    EXPECT_EQ(ParameterBlockReadRequest(ProtocolTspl).toHex(), QByteArray("5a5a5a43520a"));
    EXPECT_EQ(ParameterBlockWriteRequest(ProtocolTspl).toHex(), QByteArray("5a5a5a435720"));
}

// ---- Against a scripted library ----

class ParameterBlockExchange : public ::testing::Test {
protected:
    // The language member is built before this runs, so its reset cannot remove the hook and the
    // services set here. The calls are cleared last, so that creating the printer object does not
    // show up in the call lists the tests compare.
    void SetUp() override
    {
        ScriptedLibrary::Reset();  // the rest was reset by the language folder
        SetPauseHook([this](int ms) { pauses.push_back(ms); });
        SetUiServices(&ui);
        TsplBinding().SetApi(ScriptedLibrary::Api());
        TsplBinding().Create(QStringLiteral("RX100"));
        ScriptedLibrary::ClearCalls();
    }
    // The pause hook and the UI services point into this fixture, so the state is reset while the
    // fixture still exists.
    void TearDown() override { ResetTestState(); }
    // Queues the answer to one read; reads take the answers in the order they were queued. An
    // empty one stands for a read during which nothing came.
    static void Reply(std::vector<uint8_t> bytes, int32_t result = 0)
    {
        ScriptedLibrary::Get().script.replies.push_back({std::move(bytes), result});
    }
    static std::vector<int32_t> ReadSizes() { return ScriptedLibrary::ReadSizes(); }

    // First of the members, so it is built before the others and destroyed after them.
    LanguageFolder language;
    std::vector<int> pauses;
    RecordingUiServices ui;
};

// The shortest path: a pause of 200, one read for the full 256 bytes, then a pause of 50. The 50
// comes even when nothing is missing, and the port is closed at the end.
TEST_F(ParameterBlockExchange, AWholeReplyIsCopiedAfterTheMandatedPauses)
{
    const ParameterBlock sample = SampleBlock();
    Reply(Slice(sample, 0, 256));
    ParameterBlock destination{};
    QString text;
    EXPECT_TRUE(ReadParameterBlock(destination, text));
    EXPECT_EQ(text, QStringLiteral("OK"));
    EXPECT_EQ(destination, sample);
    EXPECT_EQ(ScriptedLibrary::Names(), (CallList{"open", "write", "read", "close"}));
    EXPECT_EQ(ScriptedLibrary::Writes()[0], Bytes(std::string("ZZZCR\n")));
    EXPECT_EQ(ReadSizes(), std::vector<int32_t>{256});
    EXPECT_EQ(pauses, (std::vector<int>{200, 50}));
    EXPECT_EQ(LastResult.load(), 0);
}

// The block that was read is passed on to the write. That makes three writes in all: the read
// request, the write request and the block itself.
TEST_F(ParameterBlockExchange, OtherProtocolsSendTheTwoByteRequests)
{
    CurProtocol = ProtocolEsc;
    Reply(Slice(SampleBlock(), 0, 256));
    ParameterBlock destination{};
    QString text;
    EXPECT_TRUE(ReadParameterBlock(destination, text));
    QString written;
    EXPECT_TRUE(WriteParameterBlock(destination, written));
    const auto writes = ScriptedLibrary::Writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0], (std::vector<uint8_t>{0x12, 0x62}));
    EXPECT_EQ(writes[1], (std::vector<uint8_t>{0x12, 0x63}));
}

// The second try asks just for what is missing, 256 - 200 = 56, after a pause of 100. The block is
// then whole, so there is neither a second pause of 100 nor a completion read.
TEST_F(ParameterBlockExchange, AReplyInTwoPiecesWithinTheTwoTriesIsNotReadAgain)
{
    const ParameterBlock sample = SampleBlock();
    Reply(Slice(sample, 0, 200));
    Reply(Slice(sample, 200, 56));
    ParameterBlock destination{};
    QString text;
    EXPECT_TRUE(ReadParameterBlock(destination, text));
    EXPECT_EQ(destination, sample);
    EXPECT_EQ(ReadSizes(), (std::vector<int32_t>{256, 56}));
    EXPECT_EQ(pauses, (std::vector<int>{200, 100, 50}));
}

// The first read gets 180 of 256 bytes, so the second try asks for 76 and gets none. Each short
// try is followed by a pause of 100. After the final 50 the completion read asks for the same 76
// again, and its bytes must land at offset 180.
TEST_F(ParameterBlockExchange, AShortReplyIsCompletedBehindTheBytesThatCame)
{
    const ParameterBlock sample = SampleBlock();
    Reply(Slice(sample, 0, 180));
    Reply({});                      // second try of the first read: nothing yet
    Reply(Slice(sample, 180, 76));  // completion read
    ParameterBlock destination{};
    QString text;
    EXPECT_TRUE(ReadParameterBlock(destination, text)) << text.toStdString();
    EXPECT_EQ(destination, sample);
    EXPECT_EQ(ReadSizes(), (std::vector<int32_t>{256, 76, 76}));
    EXPECT_EQ(pauses, (std::vector<int>{200, 100, 100, 50}));
}

TEST_F(ParameterBlockExchange, A255ByteReplyFetchesItsLastByte)
{
    // The bytes that came already reach into the checksum; the missing one is still fetched.
    ParameterBlock sample = SampleBlock();
    // Byte 254 of the sample is 0x04, so a real checksum byte has arrived although the reply is
    // still one byte short. The reads then ask for 256, 1 and 1.
    ASSERT_NE(sample[254], 0);
    Reply(Slice(sample, 0, 255));
    Reply({});
    Reply(Slice(sample, 255, 1));
    ParameterBlock destination{};
    QString text;
    EXPECT_TRUE(ReadParameterBlock(destination, text)) << text.toStdString();
    EXPECT_EQ(destination, sample);
    EXPECT_EQ(ReadSizes(), (std::vector<int32_t>{256, 1, 1}));
}

// Each case runs one read against its own script. A reply with the wrong magic, or none at all,
// gives the read error; a right magic with a wrong sum gives the checksum error.
TEST_F(ParameterBlockExchange, FailuresReportTheirTextAndLeaveTheDestinationAlone)
{
    const ParameterBlock sample = SampleBlock();
    ParameterBlock wrongMagic = sample;
    // Not sealed again, so the sum is off by one as well. "Read failed" is still the text, because
    // the magic is asked before the checksum.
    wrongMagic[0] = 0x79;
    ParameterBlock wrongSum = sample;
    wrongSum[255] = static_cast<uint8_t>(wrongSum[255] + 1);
    ParameterBlock wrongBoth = wrongSum;
    wrongBoth[0] = 0;
    // In "never completed" the 180 bytes include the right magic in byte 0, so the check gets as
    // far as the sum and reports the checksum instead of the read.
    const struct {
        const char* name;
        std::vector<ScriptedLibrary::Reply> replies;
        const char* text;
    } cases[] = {
        {"silence", {}, "Read failed"},
        {"wrong magic", {{Slice(wrongMagic, 0, 256), 0}}, "Read failed"},
        {"wrong checksum", {{Slice(wrongSum, 0, 256), 0}}, "Checksum wrong"},
        {"wrong in both", {{Slice(wrongBoth, 0, 256), 0}}, "Read failed"},
        {"never completed", {{Slice(sample, 0, 180), 0}}, "Checksum wrong"},
    };
    for (const auto& c : cases) {
        // Without this the call list would still hold the earlier cases, and its last "close"
        // could be one of theirs.
        ScriptedLibrary::ClearCalls();
        ScriptedLibrary::Load({.replies = {c.replies.begin(), c.replies.end()}});
        ParameterBlock destination;
        // A filler that no reply repeats throughout, so even a partly copied block would be
        // noticed.
        destination.fill(0x55);
        QString text;
        EXPECT_FALSE(ReadParameterBlock(destination, text)) << c.name;
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.name;
        EXPECT_TRUE(std::all_of(destination.begin(), destination.end(), [](uint8_t b) { return b == 0x55; }))
            << c.name;
        // The port is closed after a failed exchange too; otherwise it would stay open for the
        // next one.
        EXPECT_EQ(ScriptedLibrary::Names().back(), "close") << c.name;
    }
    EXPECT_TRUE(ui.messages.empty());
}

// Two early ends. A failed open makes no further call, while a failed request closes the port it
// had opened and reads nothing.
TEST_F(ParameterBlockExchange, AReadThatCannotOpenOrAskStopsThere)
{
    ParameterBlock destination{};
    QString text;
    ScriptedLibrary::Load({.openAnswers = {-352}});
    EXPECT_FALSE(ReadParameterBlock(destination, text));
    // The one open error: the port named, the code in brackets.
    EXPECT_EQ(text, OpenErrorText(-352, CurPortString));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Open failed: ") + CurPortString)) << text.toStdString();
    EXPECT_EQ(ScriptedLibrary::Names(), (CallList{"open"}));  // nothing to close
    EXPECT_EQ(LastResult.load(), -352);

    ScriptedLibrary::ClearCalls();
    ScriptedLibrary::Load({.writeAnswers = {-321}});
    EXPECT_FALSE(ReadParameterBlock(destination, text));
    EXPECT_EQ(text, QStringLiteral("Write failed"));
    EXPECT_EQ(ScriptedLibrary::Names(), (CallList{"open", "write", "close"}));
    // The code of the failed write is kept: the close that follows must not overwrite it.
    EXPECT_EQ(LastResult.load(), -321);
    EXPECT_TRUE(ui.messages.empty());
}

// An open does not have to answer 0 to count as open: 5 is accepted too, by the read and by the
// write, and no message is shown.
TEST_F(ParameterBlockExchange, AnOpenAnsweringFiveIsAnOpenPort)
{
    ScriptedLibrary::Load({.openAnswers = {5, 5}});
    Reply(Slice(SampleBlock(), 0, 256));
    ParameterBlock destination{};
    QString text;
    EXPECT_TRUE(ReadParameterBlock(destination, text));
    ScriptedLibrary::Load({.openAnswers = {5, 5}});
    QString written;
    EXPECT_TRUE(WriteParameterBlock(destination, written));
    EXPECT_TRUE(ui.messages.empty());
}

// The checksum is computed for the copy that is sent. Byte 10 goes from 73 to 66, so the sum falls
// by 7 from 0x7E04 to 0x7DFD and the block goes out with 0xFD and 0x7D in its last two bytes. The
// caller's block keeps 0x04 and 0x7E.
TEST_F(ParameterBlockExchange, WriteSendsTheRequestThenTheBlockWithAFreshChecksum)
{
    ParameterBlock block = SampleBlock();
    block[10] = 0x42;  // a changed setting; bytes 254 and 255 still hold the checksum read
    const ParameterBlock callers = block;
    QString written;
    EXPECT_TRUE(WriteParameterBlock(block, written));
    EXPECT_EQ(block, callers);  // the caller's array is untouched
    EXPECT_EQ(ScriptedLibrary::Names(), (CallList{"open", "write", "write", "close"}));
    const auto writes = ScriptedLibrary::Writes();
    EXPECT_EQ(writes[0], Bytes(std::string("ZZZCW ")));
    ParameterBlock expected = callers;
    SealParameterBlock(expected);
    // If the change left the low byte as it was, the comparison below could pass with a stale
    // checksum.
    ASSERT_NE(expected[254], callers[254]);
    EXPECT_EQ(writes[1], Slice(expected, 0, 256));
    EXPECT_EQ(pauses, std::vector<int>{20});
}

// Fails the write at each of its three steps. A refused request or block gives the general setting
// text, whereas a port that does not open gives the open error with port and code.
TEST_F(ParameterBlockExchange, WriteFailures)
{
    const ParameterBlock block = SampleBlock();
    // The request fails: the block is not sent.
    ScriptedLibrary::Load({.writeAnswers = {-321}});
    QString written;
    EXPECT_FALSE(WriteParameterBlock(block, written));
    EXPECT_EQ(ScriptedLibrary::Names(), (CallList{"open", "write", "close"}));
    EXPECT_EQ(LastResult.load(), -321);
    EXPECT_EQ(written, QStringLiteral("Parameter setting failed"));
    // The block fails.
    ScriptedLibrary::ClearCalls();
    // The first answer lets the request through, the second fails the block.
    ScriptedLibrary::Load({.writeAnswers = {0, -322}});
    EXPECT_FALSE(WriteParameterBlock(block, written));
    EXPECT_EQ(ScriptedLibrary::Names(), (CallList{"open", "write", "write", "close"}));
    EXPECT_EQ(LastResult.load(), -322);
    // The port does not open: the one form of every open error, for the caller to show once.
    TsplBinding().SetApi(ScriptedLibrary::Api());  // destroys the object it held
    // Drops what SetApi may have recorded while destroying the old object, so the empty list below
    // speaks for the write alone.
    ScriptedLibrary::ClearCalls();
    EXPECT_FALSE(WriteParameterBlock(block, written));
    // With no printer object the write ends before the library is called at all, so the -6 in the
    // text does not come from a scripted answer.
    EXPECT_TRUE(ScriptedLibrary::Get().calls.empty());
    EXPECT_EQ(written, QStringLiteral("Open failed: %1 (-6)").arg(CurPortString));
    EXPECT_TRUE(ui.messages.empty());
}

// ---- Over TCP from the virtual printer ----

class ParameterBlockOverTcp : public ::testing::Test {
protected:
    // The block goes into the profile before the printer is made from it, and the server must be
    // listening before its port can be named. A failed assertion ends the set-up, and the test
    // body is then not run.
    void SetUp() override
    {
        SetUiServices(&ui);  // the rest was reset by the language folder
        profile.block = SampleBlock();
        printer = std::make_unique<virtualprinter::VirtualPrinter>(profile);
        server = std::make_unique<virtualprinter::TcpServer>(*printer);
        std::string error;
        // Port 0 lets the system choose a free port, so test runs side by side do not collide. The
        // chosen number is read back for the port string below.
        ASSERT_TRUE(server->Listen("127.0.0.1", 0, &error)) << error;
        CurPortString = QStringLiteral("NET,127.0.0.1:%1").arg(server->port());
        TsplBinding().SetApi(TarvekApi());
        ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    }
    void TearDown() override { ResetTestState(); }
    // Starts from default faults each time, so a fault of an earlier case does not carry over into
    // the next.
    void SetFaults(auto change)
    {
        virtualprinter::Faults faults;
        change(faults);
        printer->setFaults(faults);
    }

    LanguageFolder language;
    RecordingUiServices ui;
    virtualprinter::Profile profile;
    std::unique_ptr<virtualprinter::VirtualPrinter> printer;
    // Made from the printer and declared after it, so the server is gone before the printer is
    // destroyed.
    std::unique_ptr<virtualprinter::TcpServer> server;
};

TEST_F(ParameterBlockOverTcp, ReadsTheWholeBlockAndWritesItBack)
{
    ParameterBlock block{};
    QString text;
    ASSERT_TRUE(ReadParameterBlock(block, text)) << text.toStdString();
    EXPECT_EQ(text, QStringLiteral("OK"));
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.end()),
              std::vector<uint8_t>(profile.block.begin(), profile.block.end()));

    // The sample holds 143 here, so seeing 9 in the printer proves that the write arrived. The
    // checksum in this array is now out of date.
    block[20] = 9;
    QString written;
    EXPECT_TRUE(WriteParameterBlock(block, written));
    // Nothing acknowledges a write: the printer's side may still be taking the bytes in.
    virtualprinter::Block stored = printer->parameterBlock();
    // Asks again every 10 ms, at most 200 times, so a lost write fails after about two seconds
    // instead of hanging.
    for (int wait = 0; wait < 200 && stored[20] != 9; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stored = printer->parameterBlock();
    }
    EXPECT_EQ(stored[20], 9);
    // Holds because WriteParameterBlock seals the copy it sends; the array passed in had the old
    // sum.
    EXPECT_TRUE(virtualprinter::BlockIsValid(stored));
    ParameterBlock again{};
    EXPECT_TRUE(ReadParameterBlock(again, text));
    EXPECT_EQ(again[20], 9);
}

TEST_F(ParameterBlockOverTcp, FaultsGiveTheirTexts)
{
    const struct {
        const char* name;
        void (*change)(virtualprinter::Faults&);
        const char* text;
    } cases[] = {
        {"silence", [](virtualprinter::Faults& f) { f.silence = true; },
         "Read failed: no answer within 1500 ms; a slow printer may need --timeout"},
        {"wrong checksum", [](virtualprinter::Faults& f) { f.corruptBlockChecksum = true; }, "Checksum wrong"},
        {"180 bytes, rest never comes", [](virtualprinter::Faults& f) { f.shortReply = 180; }, "Checksum wrong"},
    };
    for (const auto& c : cases) {
        SetFaults(c.change);
        ParameterBlock destination;
        destination.fill(0x33);
        QString text;
        EXPECT_FALSE(ReadParameterBlock(destination, text)) << c.name;
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(destination[0], 0x33) << c.name;
    }
}

TEST_F(ParameterBlockOverTcp, AStoredBlockWithAWrongMagicIsRefused)
{
    virtualprinter::Block bad = profile.block;
    bad[0] = 0x58;
    // Sealed after the change, so the checksum is right and the magic is the one thing left to
    // refuse.
    virtualprinter::SealBlock(bad);
    printer->setParameterBlock(bad);
    ParameterBlock destination{};
    QString text;
    EXPECT_FALSE(ReadParameterBlock(destination, text));
    EXPECT_EQ(text, QStringLiteral("Read failed"));
}

TEST_F(ParameterBlockOverTcp, AnUnreachablePrinterCannotBeOpened)
{
    // The port string still names the port the server had, where nobody listens any more.
    server->Stop();
    ParameterBlock destination{};
    QString text;
    EXPECT_FALSE(ReadParameterBlock(destination, text));
    EXPECT_EQ(text, OpenErrorText(LastResult, CurPortString));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Open failed: ") + CurPortString)) << text.toStdString();
    QString written;
    EXPECT_FALSE(WriteParameterBlock(destination, written));
    // The port named, the code in brackets; shown by the caller, once.
    EXPECT_TRUE(written.startsWith(QStringLiteral("Open failed: ") + CurPortString)) << written.toStdString();
    // LastResult is read after the write, so this is the code of the write's own open and not that
    // of the read before it.
    EXPECT_TRUE(written.endsWith(QStringLiteral("(%1)").arg(LastResult.load()))) << written.toStdString();
    EXPECT_TRUE(ui.messages.empty());
}

// ---- A peer whose reply comes in pieces: the second piece arrives during a mandated pause ----

struct PiecewisePeer {
    // The callback uses this pointer rather than its first argument, so it has to be set before
    // the port can receive bytes, and cleared once the port is unregistered.
    static PiecewisePeer*& Current()
    {
        static PiecewisePeer* current = nullptr;
        return current;
    }
    std::vector<std::vector<uint8_t>> pieces;  // the first goes out on the request
    size_t next = 0;
    std::vector<uint8_t> received;

    // Collects the request and answers with the first piece. That happens once, as next is no
    // longer 0 afterwards; later pieces wait for the pause hook.
    static void OnReceived(void*, const uint8_t* data, int32_t count)
    {
        PiecewisePeer& peer = *Current();
        peer.received.insert(peer.received.end(), data, data + count);
        if (peer.next == 0) peer.PushNext();
    }
    // Does nothing once the pieces are used up.
    void PushNext()
    {
        if (next < pieces.size()) {
            zemo_io_mem_push("paramblock-pieces", pieces[next].data(), static_cast<int32_t>(pieces[next].size()));
            ++next;
        }
    }
};

// Runs the two split replies through a port where the test decides when each piece arrives. The
// second piece is released inside a pause, so the read before that pause must come back short and
// the one after it must pick up the rest.
TEST_F(ParameterBlockOverTcp, PiecesArrivingLateLandInOrder)
{
    // Not TCP: the in-process port lets the test release each piece at a pause.
    const ParameterBlock sample = SampleBlock();
    // Pauses count from 0. In the first case the piece goes out in pause 1, the 100 between the
    // two tries. In the second it goes out in pause 3, the final 50, so both tries miss it and the
    // completion read has to fetch it.
    const struct {
        const char* name;
        std::vector<size_t> sizes;
        std::vector<int> pausesBeforePush;  // index of the pause during which the next piece goes out
    } cases[] = {
        {"200 then 56", {200, 56}, {1}},                // pauses: 200, 100 (piece), 50
        {"180 then 76 on completion", {180, 76}, {3}},  // pauses: 200, 100, 100, 50 (piece)
    };
    for (const auto& c : cases) {
        PiecewisePeer peer;
        size_t offset = 0;
        for (size_t size : c.sizes) {
            peer.pieces.push_back(Slice(sample, offset, size));
            offset += size;
        }
        PiecewisePeer::Current() = &peer;
        zemo_io_mem_peer callbacks{nullptr, nullptr, nullptr, &PiecewisePeer::OnReceived};
        ASSERT_EQ(zemo_io_mem_register("paramblock-pieces", &callbacks), 0);
        std::vector<int> pauses;
        // The hook holds references to this round's peer and pause list, so it is removed before
        // the round ends.
        SetPauseHook([&](int ms) {
            for (int index : c.pausesBeforePush)
                if (static_cast<int>(pauses.size()) == index) peer.PushNext();
            // Recorded after the comparison above, so during a pause the list size is that pause's
            // own index.
            pauses.push_back(ms);
        });
        CurPortString = QStringLiteral("MEM,paramblock-pieces");
        ParameterBlock destination{};
        QString text;
        EXPECT_TRUE(ReadParameterBlock(destination, text)) << c.name << ": " << text.toStdString();
        EXPECT_EQ(destination, sample) << c.name;
        // The request went out once: a late piece is waited for and not asked for again.
        EXPECT_EQ(peer.received, Bytes(std::string("ZZZCR\n"))) << c.name;
        SetPauseHook(nullptr);
        // Frees the name, which the next case registers again with its own peer.
        zemo_io_mem_unregister("paramblock-pieces");
        PiecewisePeer::Current() = nullptr;
    }
}

}  // namespace
