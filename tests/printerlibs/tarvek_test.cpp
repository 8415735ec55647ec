// Tarvek: the shared printer object under TSPL names, the already-open answer, self test and
// serial number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_page_cases.h"
#include "tarvek.h"
#include "test_peers.h"

using testpeers::MemPeer;
using testpeers::PauseRecorder;

namespace {

// Runs the Tarvek exports against MEM peers: creation, refused handles, a repeated open, self
// test, serial number and reads. The fixture gives its tests a printer that is already open on a
// peer, while the plain tests create their own. PeerName builds the peer's name from the running
// test, so each test talks to a peer registered under its own name.
std::string PeerName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("tarvek_") + info->name();
}

// The peer is a member, so it is registered before SetUp opens the port and is still there when
// TearDown destroys the printer. A test may close the port but must leave the handle alive,
// because TearDown expects its destruction to succeed.
class TarvekPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        PauseRecorder::Reset();
        PrtSetPauseFunction(&PauseRecorder::Record);
        ASSERT_EQ(PrtPrinterCreatorW(&printer, u"RX100"), 0);
        ASSERT_EQ(PrtPortOpenA(printer, peer.Port().c_str()), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(PrtPrinterDestroy(printer), 0);
        PrtSetPauseFunction(nullptr);
    }

    MemPeer peer{PeerName()};
    void* printer = nullptr;
};

TEST(TarvekCreate, AnyNonEmptyNameIsAModel)
{
    struct Case {
        const char16_t* name;
        int32_t expected;
    };
    // Kept in named strings because the table below stores only pointers to their characters. The
    // limit lies between them: 31 characters are accepted, 32 are refused with -8.
    const std::u16string longest(31, u'T');
    const std::u16string tooLong(32, u'T');
    const Case cases[] = {{u"RX100", 0}, {u"any model", 0}, {longest.c_str(), 0}, {tooLong.c_str(), -8}, {u"", -8}, {nullptr, -8}};
    for (const Case& c : cases) {
        void* printer = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(PrtPrinterCreatorW(&printer, c.name), c.expected);
        // The handle starts as 0x1, so a refused name passes only if the call has set it to null.
        EXPECT_EQ(printer != nullptr, c.expected == 0);
        if (printer != nullptr) {
            EXPECT_EQ(PrtPrinterDestroy(printer), 0);
        }
    }
    void* printer = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(PrtPrinterCreatorA(&printer, ""), -8);
    EXPECT_EQ(printer, nullptr);
    EXPECT_EQ(PrtPrinterCreatorA(nullptr, "RX100"), -1);
    EXPECT_EQ(PrtPrinterCreatorW(nullptr, u"RX100"), -1);
}

TEST(TarvekHandles, NullDeadAndMadeUpHandlesAreRefusedEverywhere)
{
    MemPeer peer(PeerName());
    void* destroyed = nullptr;
    ASSERT_EQ(PrtPrinterCreatorA(&destroyed, "RX100"), 0);
    ASSERT_EQ(PrtPortOpenA(destroyed, peer.Port().c_str()), 0);
    ASSERT_EQ(PrtPrinterDestroy(destroyed), 0);
    testpeers::MadeUpPrinter madeUp;
    for (void* handle : {static_cast<void*>(nullptr), destroyed, static_cast<void*>(&madeUp)}) {
        char buffer[32] = {};
        int32_t count = 9;
        EXPECT_EQ(PrtPortOpenW(handle, u"MEM,x"), -6);
        EXPECT_EQ(PrtPortOpenA(handle, "MEM,x"), -6);
        EXPECT_EQ(PrtPortClose(handle), -6);
        EXPECT_EQ(PrtWriteData(handle, "A", 1), -6);
        EXPECT_EQ(PrtReadData(handle, buffer, 8, &count), -6);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(PrtReadDataEOF(handle, buffer, 0, 8, 0, 10, &count), -6);
        EXPECT_EQ(TSPL_SelfTest(handle), -6);
        EXPECT_EQ(TSPL_GetSN(handle, buffer), -6);
        EXPECT_EQ(PrtPrinterDestroy(handle), -6);
        EXPECT_EQ(PrtPrinterDestroy(handle), -6);
    }
    EXPECT_EQ(peer.Received(), "");
}

TEST_F(TarvekPrinter, OpenWhileOpenAnswersFiveAndLeavesThePort)
{
    // Needs the suffix, since PeerName alone would register the fixture's own peer name a second
    // time.
    MemPeer other(PeerName() + "_other");
    EXPECT_EQ(PrtPortOpenA(printer, other.Port().c_str()), 5);
    // No peer is registered under this name, yet the answer is still 5: the open port decides the
    // result, whatever the new port string says.
    EXPECT_EQ(PrtPortOpenW(printer, u"MEM,whatever"), 5);
    // Still talking to the first peer, which was neither closed nor reopened.
    ASSERT_EQ(PrtWriteData(printer, "A", 1), 0);
    EXPECT_EQ(peer.Received(), "A");
    EXPECT_EQ((std::vector<std::string>{"open", "write"}), peer.Events());
    EXPECT_TRUE(other.Events().empty());

    // The caller's retry: close, then open again.
    EXPECT_EQ(PrtPortClose(printer), 0);
    EXPECT_EQ(PrtPortOpenA(printer, other.Port().c_str()), 0);
    ASSERT_EQ(PrtWriteData(printer, "B", 1), 0);
    EXPECT_EQ(other.Received(), "B");
}

TEST_F(TarvekPrinter, SelfTestSendsItsCommand)
{
    ASSERT_EQ(TSPL_SelfTest(printer), 0);
    EXPECT_EQ(peer.Received(), "SELFTEST\r\n");
}

TEST_F(TarvekPrinter, SerialNumberWithoutLineEnd)
{
    // The peer replies only to a single write equal to this request, so a command sent in pieces
    // would get no answer.
    peer.Answer("ZZZGETSN\r\n", "SN123\r\n");
    char buffer[40];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    ASSERT_EQ(TSPL_GetSN(printer, buffer), 0);
    EXPECT_EQ(peer.Received(), "ZZZGETSN\r\n");
    EXPECT_EQ(std::string(buffer, 5), "SN123");
    // Everything after the number must be zero up to the end of the 32 bytes, which also shows
    // that the CR LF of the reply was removed.
    for (int i = 5; i < 32; ++i) ASSERT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(buffer[32], '#');  // the 32-byte buffer is not overrun
}

TEST_F(TarvekPrinter, LongSerialNumberIsCut)
{
    const std::string serial(40, 'Z');
    peer.Answer("ZZZGETSN\r\n", serial + "\r\n");
    char buffer[40];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    ASSERT_EQ(TSPL_GetSN(printer, buffer), 0);
    // The string ends at the first zero, so this checks the terminator too: of 40 characters 31
    // are kept, and index 31 holds the zero.
    EXPECT_EQ(std::string(buffer), std::string(31, 'Z'));
    EXPECT_EQ(buffer[32], '#');
}

TEST_F(TarvekPrinter, SerialNumberFailures)
{
    // No answer: the reply never ends, after 11 attempts with a pause each.
    char buffer[32];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(TSPL_GetSN(printer, buffer), -332);
    EXPECT_EQ(PauseRecorder::pauses.size(), 11u);
    // A failed query clears the caller's buffer as well, so none of the '#' filling is left in the
    // 32 bytes.
    EXPECT_EQ(std::string(buffer, 32), std::string(32, '\0'));
    EXPECT_EQ(TSPL_GetSN(printer, nullptr), -1);

    // With the port closed but the handle still live, both calls answer -309, not the -6 of a dead
    // handle.
    EXPECT_EQ(PrtPortClose(printer), 0);
    EXPECT_EQ(TSPL_GetSN(printer, buffer), -309);
    EXPECT_EQ(TSPL_SelfTest(printer), -309);
}

TEST_F(TarvekPrinter, ReadsShareTheCommonBehaviour)
{
    // The literal is split because \x02 followed by ab would be read as one long hex escape.
    peer.Push(
        "xx\x02"
        "ab\x03");
    char buffer[16] = {};
    int32_t stored = 0;
    // Offset 1, start byte 2, end byte 3: "xx" and the start byte are dropped, then "ab" and the
    // end byte go to buffer[1] onwards. The count of 3 leaves out the offset.
    ASSERT_EQ(PrtReadDataEOF(printer, buffer, 1, sizeof buffer, 2, 3, &stored), 0);
    EXPECT_EQ(stored, 3);
    EXPECT_EQ(std::string(buffer + 1, 3), "ab\x03");

    peer.Push("raw");
    int32_t received = 0;
    // The plain read knows no start or end byte and hands over what is waiting.
    ASSERT_EQ(PrtReadData(printer, buffer, sizeof buffer, &received), 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(received)), "raw");
}

TEST(TarvekCodePage, WidePortStringsAreInTheSystemAnsiCodePage)
{
    // The four exports must follow the member order of WideLibrary: create, open, write, destroy.
    // The helper makes a printer and a peer for each case, so the fixture is not needed.
    testpeers::ExpectWidePortStringsInTheAnsiCodePage(
        {PrtPrinterCreatorW, PrtPortOpenW, PrtWriteData, PrtPrinterDestroy}, u"RX100");
}

}  // namespace
