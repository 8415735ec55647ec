// The answer-driven reads of the TSPL library and the virtual printer's paced replies.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "reply_pacing.h"
#include "tarvek.h"
#include "test_peers.h"
#include "virtual_printer.h"
#include "zemoio.h"

namespace {

using Clock = std::chrono::steady_clock;
using testpeers::MemPeer;
// This is the deadline handed to the reads under test. The tables place their pieces around it:
// 120 ms still arrives in time, while kWaitMs + 100, that is 350 ms, comes too late.
constexpr int32_t kWaitMs = 250;

// atMs counts from the start of the script, not from the piece before, so a list has to be in
// ascending order. A piece whose time has already passed is sent at once.
struct Piece {
    int atMs;
    std::string bytes;
};

// Sends the pieces through the peer, each at its time after the start.
class ScriptedReply {
public:
    // The thread holds the peer by reference, so the peer has to outlive this object. The pieces
    // are moved into the lambda and belong to the thread.
    ScriptedReply(MemPeer& peer, std::vector<Piece> pieces, bool dropAfter = false)
        : start_(Clock::now()), thread_([&peer, pieces = std::move(pieces), dropAfter, start = start_] {
              for (const Piece& piece : pieces) {
                  // Sleeping until an absolute time keeps the cost of earlier pushes from adding
                  // up: pieces at 0, 30 and 60 ms stay on that grid.
                  std::this_thread::sleep_until(start + std::chrono::milliseconds(piece.atMs));
                  peer.Push(piece.bytes);
              }
              if (dropAfter) {
                  // A drop loses what was not read yet: give the reader the bytes first.
                  std::this_thread::sleep_for(std::chrono::milliseconds(30));
                  peer.Drop();
              }
          })
    {
    }
    // Joining holds the case back until its script has run out, so a late piece cannot land in the
    // connection that the next case opens.
    ~ScriptedReply() { thread_.join(); }
    std::chrono::milliseconds Elapsed() const
    {
        // The clock starts before the thread and before the read, so a read that waits out its
        // deadline cannot measure shorter than that deadline.
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
    }

private:
    // Has to stay declared before thread_: members are initialised in this order, and the thread's
    // lambda copies start_ while it is being built.
    Clock::time_point start_;
    std::thread thread_;
};

class TarvekWithin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PrtPrinterCreatorA(&printer, "RX100"), 0);
        ASSERT_EQ(PrtPortOpenA(printer, peer.Port().c_str()), 0);
    }
    void TearDown() override { PrtPrinterDestroy(printer); }

    // Built before SetUp asks for its port string, and destroyed after TearDown has given up the
    // printer handle that is connected to it.
    MemPeer peer{"answerdriven_library"};
    void* printer = nullptr;
};

TEST_F(TarvekWithin, EndByteReadsStopAtTheEndByteAfterTheBeginByteOrAtTheDeadline)
{
    // With begin 0 the bytes count from the first one on, as the key reply shows. With begin 2 the
    // count leaves out what came before the begin byte. Running into the deadline gives -332 and a
    // full buffer -2, and both still report the bytes stored so far.
    const struct {
        const char* name;
        std::vector<Piece> pieces;
        bool drop;
        int32_t start, size;
        uint8_t begin, end;
        int32_t expectedResult;
        // Replies with a zero byte are built with an explicit length, because a plain literal
        // would end at the zero: "c\0" needs the 2, "tsc\0" the 4.
        std::string expectedStored;
        bool beforeTheDeadline;
    } cases[] = {
        {"key reply in pieces", {{0, "ts"}, {40, std::string("c\0", 2)}}, false, 0, 512, 0, 0, 0, std::string("tsc\0", 4), true},
        // The end byte before the begin byte is only skipped over: the wait goes on.
        {"end byte before the begin byte", {{0, "xx\x03"}, {40,
                                                            "\x02"
                                                            "ab\x03"}},
         false,
         1,
         16,
         2,
         3,
         0,
         "ab\x03",
         true},
        {"no end byte", {{0, "tsc"}}, false, 0, 512, 0, 0, -332, "tsc", false},
        {"silent", {}, false, 0, 512, 0, 0, -332, "", false},
        {"capacity full first", {{0, "abcdef"}}, false, 0, 4, 0, 0, -2, "abcd", true},
        {"connection ends", {{0, "ab"}}, true, 0, 512, 0, 0, ZEMO_IO_READ_FAILED, "ab", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(PrtPortClose(printer), 0);  // a fresh connection: nothing left from the case before
        ASSERT_EQ(PrtPortOpenA(printer, peer.Port().c_str()), 0);
        std::string buffer(static_cast<size_t>(c.size), '\0');
        int32_t stored = -1;
        int32_t result = 0;
        std::chrono::milliseconds elapsed{};
        {
            // The script starts just before the read. Elapsed is taken inside the block, since the
            // destructor at its end waits for the remaining pieces and would add their time.
            ScriptedReply reply(peer, c.pieces, c.drop);
            result = PrtReadDataEOFWithin(printer, buffer.data(), c.start, c.size, c.begin, c.end, kWaitMs, &stored);
            elapsed = reply.Elapsed();
        }
        EXPECT_EQ(result, c.expectedResult);
        // The stored bytes begin at index start: in the second case start 1 and 3 stored bytes
        // select buffer[1] to buffer[3]. The clamp matters because -1 cast to size_t would select
        // the rest of the buffer.
        EXPECT_EQ(buffer.substr(static_cast<size_t>(c.start), static_cast<size_t>(std::max(stored, 0))),
                  c.expectedStored);
        if (c.beforeTheDeadline)
            EXPECT_LT(elapsed.count(), kWaitMs);
        else
            EXPECT_GE(elapsed.count(), kWaitMs);
    }
}

TEST_F(TarvekWithin, CountReadsCollectPiecesAndAnswerShortAtTheDeadline)
{
    // A short or empty answer is no error for a count read: the result is 0 in all four cases, and
    // only the received count tells them apart.
    const struct {
        const char* name;
        std::vector<Piece> pieces;
        std::string expected;
        bool beforeTheDeadline;
    } cases[] = {
        {"in pieces", {{0, "1"}, {30, "2"}, {60, "3"}}, "123", true},
        {"late inside the deadline", {{120, "123"}}, "123", true},
        {"one byte short", {{0, "12"}}, "12", false},
        {"after the deadline", {{kWaitMs + 100, "123"}}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(PrtPortClose(printer), 0);
        ASSERT_EQ(PrtPortOpenA(printer, peer.Port().c_str()), 0);
        char buffer[3] = {};
        int32_t received = -1;
        int32_t result = -1;
        std::chrono::milliseconds elapsed{};
        {
            ScriptedReply reply(peer, c.pieces);
            result = PrtReadDataWithin(printer, buffer, 3, kWaitMs, &received);
            elapsed = reply.Elapsed();
        }
        EXPECT_EQ(result, 0);
        // The length is passed explicitly because three received bytes fill the buffer and leave
        // no terminating zero.
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max(received, 0))), c.expected);
        if (c.beforeTheDeadline)
            EXPECT_LT(elapsed.count(), kWaitMs);
        else
            EXPECT_GE(elapsed.count(), kWaitMs);
    }
}

TEST_F(TarvekWithin, RefusedLikeTheOtherReads)
{
    char buffer[8] = {};
    // Starts at a value no refused call should leave behind, so that the check for 0 below shows
    // the count was cleared.
    int32_t count = 5;
    EXPECT_EQ(PrtReadDataWithin(printer, buffer, 8, -1, &count), -1);
    EXPECT_EQ(PrtReadDataEOFWithin(printer, buffer, 0, 8, 0, 0, -1, &count), -1);
    EXPECT_EQ(PrtReadDataWithin(nullptr, buffer, 8, 10, &count), -6);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(PrtReadDataEOFWithin(nullptr, buffer, 0, 8, 0, 0, 10, &count), -6);
    // The closed port comes last because the negative waits above are tried on an open one, where
    // the wait is the only thing to refuse.
    ASSERT_EQ(PrtPortClose(printer), 0);
    EXPECT_EQ(PrtReadDataWithin(printer, buffer, 8, 10, &count), -309);
    EXPECT_EQ(PrtReadDataEOFWithin(printer, buffer, 0, 8, 0, 0, 10, &count), -309);
}

TEST(ReplyPacing, PiecesFollowTheDelayAndTheGap)
{
    // Seven bytes in pieces of 3 give sizes 3, 3 and 1 at 0, 20 and 40 ms. A piece size of 0 sends
    // the reply whole and leaves the gap unused, and a piece size of exactly 7 adds no empty piece
    // at the end.
    const std::vector<uint8_t> reply = {1, 2, 3, 4, 5, 6, 7};
    const struct {
        int delayMs, pieceBytes, gapMs;
        std::vector<int> offsets;
        std::vector<size_t> sizes;
    } cases[] = {
        {0, 0, 0, {0}, {7}},
        {30, 0, 50, {30}, {7}},
        {0, 3, 20, {0, 20, 40}, {3, 3, 1}},
        {10, 7, 20, {10}, {7}},
        {5, 1, 0, {5, 5, 5, 5, 5, 5, 5}, {1, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        virtualprinter::Faults faults;
        faults.delayMs = c.delayMs;
        faults.pieceBytes = c.pieceBytes;
        faults.pieceGapMs = c.gapMs;
        const std::vector<virtualprinter::ReplyPiece> pieces = virtualprinter::PaceReply(faults, reply);
        std::vector<int> offsets;
        std::vector<size_t> sizes;
        std::vector<uint8_t> joined;
        for (const auto& piece : pieces) {
            offsets.push_back(static_cast<int>(piece.offset.count()));
            sizes.push_back(piece.bytes.size());
            joined.insert(joined.end(), piece.bytes.begin(), piece.bytes.end());
        }
        EXPECT_EQ(offsets, c.offsets) << c.delayMs << "/" << c.pieceBytes << "/" << c.gapMs;
        EXPECT_EQ(sizes, c.sizes);
        // Joined again, the pieces have to give the reply itself: no byte lost, doubled or out of
        // order.
        EXPECT_EQ(joined, reply);
    }
    // An empty reply gives no piece at all, rather than one piece without bytes.
    EXPECT_TRUE(virtualprinter::PaceReply(virtualprinter::Faults{}, {}).empty());
}

TEST(ReplyPacing, AProfileSetsTheDelayAndThePieces)
{
    // A writable array, because mkstemp replaces the X characters with the name it chose.
    char path[] = "/tmp/answerdriven-profile-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = "fault.delay_ms=30\nfault.piece_bytes=4\nfault.piece_gap_ms=15\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    virtualprinter::Profile profile;
    std::string error;
    const bool loaded = virtualprinter::LoadProfile(path, profile, error);
    // Removed before the result is checked, so a profile that fails to load leaves no file behind.
    unlink(path);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(profile.faults.delayMs, 30);
    EXPECT_EQ(profile.faults.pieceBytes, 4);
    EXPECT_EQ(profile.faults.pieceGapMs, 15);
}

// Over TCP the pieces really arrive apart: a short wait sees the first piece only, and the
// whole block arrives by the last gap.
TEST(ReplyPacing, AServedBlockArrivesInItsPieces)
{
    virtualprinter::VirtualPrinter printer;
    virtualprinter::Faults faults;
    // The 256 bytes go out as 100, 100 and 56, about 0, 150 and 300 ms after the request is
    // answered.
    faults.pieceBytes = 100;
    faults.pieceGapMs = 150;
    printer.setFaults(faults);
    virtualprinter::TcpServer server(printer);
    // Port 0 lets the system pick a free one; server.port() below tells which.
    ASSERT_TRUE(server.Listen("127.0.0.1", 0));
    void* tarvek = nullptr;
    ASSERT_EQ(PrtPrinterCreatorA(&tarvek, "RX100"), 0);
    ASSERT_EQ(PrtPortOpenA(tarvek, ("NET,127.0.0.1:" + std::to_string(server.port())).c_str()), 0);
    ASSERT_EQ(PrtWriteData(tarvek, "\x12\x62", 2), 0);
    std::vector<uint8_t> block(256);
    int32_t first = 0;
    // 100 ms is shorter than the 150 ms gap, so this read ends with the first piece alone.
    ASSERT_EQ(PrtReadDataWithin(tarvek, block.data(), 256, 100, &first), 0);
    int32_t rest = 0;
    // Continues behind the bytes already read and asks for the 156 still due; 1000 ms leaves ample
    // room for the last piece.
    ASSERT_EQ(PrtReadDataWithin(tarvek, block.data() + first, 256 - first, 1000, &rest), 0);
    PrtPrinterDestroy(tarvek);
    EXPECT_EQ(first, 100);
    EXPECT_EQ(first + rest, 256);
    virtualprinter::Block expected = printer.parameterBlock();
    EXPECT_TRUE(std::equal(block.begin(), block.end(), expected.begin()));
}

}  // namespace
