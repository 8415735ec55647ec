// Olmira: the shared printer object under the ESC library's names; a repeated open replaces
// the port instead of answering 5.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_page_cases.h"
#include "olmira.h"
#include "test_peers.h"

using testpeers::MemPeer;
using testpeers::PauseRecorder;

namespace {

// Runs the Olmira exports against MEM peers and checks return codes, the bytes that arrive and the
// peers' open and close events. A handle goes from PrinterCreator through PortOpen, transfers and
// PortClose to PrinterDestroy; closing without an open port answers -309, and a handle that is not
// live answers -6. Wide copies each char to one char16_t, which is right only for ASCII such as
// the peer names here.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

TEST(Olmira, CreationAndHandles)
{
    // A non-null start value shows that a failed creation sets the handle to null and does not
    // just leave it alone.
    void* printer = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(PrinterCreator(&printer, u""), -8);
    EXPECT_EQ(printer, nullptr);
    EXPECT_EQ(PrinterCreator(&printer, nullptr), -8);
    EXPECT_EQ(PrinterCreator(nullptr, u"ESC-80"), -1);

    // Null, destroyed (after an open) and made-up handles.
    MemPeer peer("olmira_dead_handles");
    void* destroyed = nullptr;
    ASSERT_EQ(PrinterCreator(&destroyed, u"ESC-80"), 0);
    ASSERT_EQ(PortOpen(destroyed, Wide(peer.Port()).c_str()), 0);
    ASSERT_EQ(PrinterDestroy(destroyed), 0);
    testpeers::MadeUpPrinter madeUp;
    for (void* handle : {static_cast<void*>(nullptr), destroyed, static_cast<void*>(&madeUp)}) {
        char buffer[8];
        // Starts above zero to show that even a refused read resets the count.
        int32_t count = 3;
        EXPECT_EQ(PortOpen(handle, u"MEM,x"), -6);
        EXPECT_EQ(PortClose(handle), -6);
        EXPECT_EQ(WriteData(handle, "A", 1), -6);
        EXPECT_EQ(ReadData(handle, buffer, 8, &count), -6);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(ReadDataEOF(handle, buffer, 0, 8, 0, 10, &count), -6);
        EXPECT_EQ(PrinterDestroy(handle), -6);
        EXPECT_EQ(PrinterDestroy(handle), -6);
    }
    EXPECT_EQ(peer.Received(), "");
}

TEST(Olmira, ExchangeAndRepeatedOpen)
{
    PauseRecorder::Reset();
    // The recorder returns at once, so the timeout below costs no real time. The setting outlives
    // this test's printer, hence the reset to nullptr at the end.
    SetPauseFunction(&PauseRecorder::Record);
    MemPeer first("olmira_first");
    MemPeer second("olmira_second");
    void* printer = nullptr;
    ASSERT_EQ(PrinterCreator(&printer, u"ESC-80"), 0);
    EXPECT_EQ(PortClose(printer), -309);

    ASSERT_EQ(PortOpen(printer, Wide(first.Port()).c_str()), 0);
    ASSERT_EQ(WriteData(printer, "\x1B@", 2), 0);
    EXPECT_EQ(first.Received(), "\x1B@");

    // No already-open answer: the first port object is destroyed and the second one opened.
    ASSERT_EQ(PortOpen(printer, Wide(second.Port()).c_str()), 0);
    EXPECT_EQ((std::vector<std::string>{"open", "write", "close"}), first.Events());
    second.Push(
        "\x10\x04"
        "data\n");
    char buffer[32] = {};
    int32_t stored = 0;
    // With 0 as the start byte nothing is skipped: the leading 10 04 is stored too, and the end
    // byte '\n' is kept and counted.
    ASSERT_EQ(ReadDataEOF(printer, buffer, 0, sizeof buffer, 0, '\n', &stored), 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(stored)),
              "\x10\x04"
              "data\n");

    second.Push("abc");
    ASSERT_EQ(ReadDataEOF(printer, buffer, 0, sizeof buffer, 0, '\n', &stored), -332);
    EXPECT_EQ(stored, 3);
    // The list covers both reads since Reset, so the complete reply caused no pause and the
    // unfinished one caused all eleven, 20 ms each.
    EXPECT_EQ(PauseRecorder::pauses, std::vector<int32_t>(11, 20));

    EXPECT_EQ(PortClose(printer), 0);
    EXPECT_EQ(PortClose(printer), -309);
    EXPECT_EQ(PrinterDestroy(printer), 0);
    SetPauseFunction(nullptr);
}

TEST(Olmira, WidePortStringsAreInTheSystemAnsiCodePage)
{
    testpeers::ExpectWidePortStringsInTheAnsiCodePage({PrinterCreator, PortOpen, WriteData, PrinterDestroy},
                                                      u"ESC-80");
}

}  // namespace
