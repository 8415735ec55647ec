// Rendek's printer object: creation, handle checks, port handling and reads, against in-process
// peers and a TCP listener on loopback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code_page_cases.h"
#include "printer_object.h"
#include "rendek.h"
#include "test_peers.h"

using testpeers::MemPeer;
using testpeers::PauseRecorder;
using testpeers::TcpListener;

namespace {

// Builds a peer name from the running test, for example rendek_RendekPrinter_WriteAndRead, so
// tests do not share a peer. It works only while a test is running, because current_test_info() is
// null otherwise.
std::string PeerName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("rendek_") + info->test_suite_name() + "_" + info->name();
}

// Gives each test a new RX100 printer with no port open. Pauses go to PauseRecorder, so the retry
// tests take no real waiting time and can check how often the library paused.
class RendekPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        PauseRecorder::Reset();
        PrtSetPauseFunction(&PauseRecorder::Record);
        ASSERT_EQ(PrtPrinterCreatorA(&printer, "RX100"), 0);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the printer may still
        // be null here. A test that destroys the printer itself must set it to null, or this
        // second destroy fails the test.
        if (printer != nullptr) {
            EXPECT_EQ(PrtPrinterDestroy(printer), 0);
        }
        PrtSetPauseFunction(nullptr);
    }
    int32_t Open(const std::string& port) { return PrtPortOpenA(printer, port.c_str()); }
    int32_t Write(const std::string& bytes)
    {
        // The length is passed explicitly, so zero bytes inside the data are sent as well.
        return PrtWriteData(printer, bytes.data(), static_cast<int32_t>(bytes.size()));
    }

    void* printer = nullptr;
};

// ---- creation -------------------------------------------------------------------------------

TEST(RendekCreate, ModelNamesAreLookedUpExactly)
{
    struct Case {
        const char* name;
        int32_t expected;
    };
    // The refused names each differ from a known one by case or a trailing blank, or are empty,
    // unknown or null. The lookup therefore neither folds case nor trims.
    const Case cases[] = {
        {"RX100", 0},
        {"CL-440", 0},
        {"unknown", 0},
        {"rx100", -8},
        {"UNKNOWN", -8},
        {"RX100 ", -8},
        {"", -8},
        {"NoSuchModel", -8},
        {nullptr, -8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        void* printer = reinterpret_cast<void*>(0x1);  // must be cleared on failure
        EXPECT_EQ(PrtPrinterCreatorA(&printer, c.name), c.expected);
        if (c.expected == 0) {
            ASSERT_NE(printer, nullptr);
            EXPECT_EQ(PrtPrinterDestroy(printer), 0);
        } else {
            EXPECT_EQ(printer, nullptr);
        }
        // This creation returns the handle itself, so null is its only sign of failure. It must
        // accept and refuse the same names as the variant with a result code.
        void* viaS = PrtPrinterCreatorS(c.name);
        EXPECT_EQ(viaS != nullptr, c.expected == 0);
        if (viaS != nullptr) PrtPrinterDestroy(viaS);
    }
}

TEST(RendekCreate, NullOutPointerIsAParameterError)
{
    EXPECT_EQ(PrtPrinterCreatorA(nullptr, "RX100"), -1);
    EXPECT_EQ(PrtPrinterCreatorW(nullptr, u"RX100"), -1);
}

TEST(RendekCreate, WideNames)
{
    void* printer = reinterpret_cast<void*>(0x1);
    ASSERT_EQ(PrtPrinterCreatorW(&printer, u"unknown"), 0);
    EXPECT_EQ(PrtPrinterDestroy(printer), 0);

    // Longer than the 31 bytes the converted name may take, unconvertible, empty, null.
    const std::u16string tooLong(40, u'R');
    const char16_t* names[] = {tooLong.c_str(), u"RX100\u4E2D\u6587", u"", nullptr};
    for (const char16_t* name : names) {
        // The pointer is set to a non-null value again in each round. The previous refusal left it
        // null, and without this the check below would pass even if the call wrote nothing.
        printer = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(PrtPrinterCreatorW(&printer, name), -8);
        EXPECT_EQ(printer, nullptr);
    }
}

TEST(RendekCreate, CommandContextComesFromTheFirstRowOfTheClass)
{
    // CL-440 carries CPCL itself, but the first row of its class (CL-420) does not.
    void* printer = nullptr;
    ASSERT_EQ(PrtPrinterCreatorA(&printer, "CL-440"), 0);
    auto* object = static_cast<printercore::PrinterObject*>(printer);
    // The tag has to be exactly 528. The handle tests below use 527 as the nearest wrong value.
    EXPECT_EQ(object->sizeTag, 528);
    EXPECT_EQ(object->port, nullptr);
    EXPECT_EQ(object->openFlag, 0);
    const rendek::ModelRow* row = rendek::FindModel("CL-440");
    const rendek::ModelRow* first = rendek::FindModel("CL-420");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(first, nullptr);
    // These checks guard the test data. Only if both rows share a class code and differ in their
    // flags can the test tell whether the context was filled from the first row or from the row
    // asked for.
    ASSERT_EQ(row->classCode, first->classCode);
    ASSERT_NE(row->commandSetFlags, first->commandSetFlags);

    const rendek::CommandContext* context = rendek::ContextOf(object);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->classCode, first->classCode);
    EXPECT_STREQ(context->modelName, "CL-420");
    // The class code goes into the upper 16 bits and the row's flags are added, all in unsigned
    // 32-bit arithmetic that wraps around.
    EXPECT_EQ(context->flags, static_cast<uint32_t>(first->classCode) * 65536u + first->commandSetFlags);
    EXPECT_EQ(context->flags & rendek::kCpclFlag, 0u);
    ASSERT_NE(context->buffer, nullptr);
    // A new context owns a buffer of 256 zeroed bytes, none of them in use.
    EXPECT_EQ(context->capacity, 256u);
    EXPECT_EQ(context->used, 0u);
    EXPECT_EQ(context->ownsBuffer, 1);
    EXPECT_EQ(std::vector<uint8_t>(context->buffer, context->buffer + 256), std::vector<uint8_t>(256, 0));
    EXPECT_EQ(PrtPrinterDestroy(printer), 0);
}

TEST(RendekCreate, GenericModelAcceptsEveryCommandSet)
{
    // The generic model has to be the last row. ModelTableIsWellFormed relies on that position as
    // well when it leaves the row out of its count.
    const rendek::ModelRow& last = rendek::kModelTable[rendek::kModelCount - 1];
    EXPECT_EQ(last.classCode, -1);
    EXPECT_STREQ(last.brand, "Unknown");
    EXPECT_STREQ(last.modelName, "unknown");
    EXPECT_STREQ(last.shortName, "");
    EXPECT_STREQ(last.description, "");
    EXPECT_EQ(last.commandSetFlags, 0xFFFFFFFFu);
    EXPECT_EQ(last.printWidth, 0);

    void* printer = nullptr;
    ASSERT_EQ(PrtPrinterCreatorA(&printer, "unknown"), 0);
    const rendek::CommandContext* context =
        rendek::ContextOf(static_cast<printercore::PrinterObject*>(printer));
    EXPECT_EQ(context->classCode, -1);
    EXPECT_STREQ(context->modelName, "unknown");
    // In steps: -1 as unsigned is 0xFFFFFFFF, times 65536 gives 0xFFFF0000, and adding 0xFFFFFFFF
    // wraps to 0xFFFEFFFF. Bit 16 is lost in the sum, so the next line checks that the CPCL flag
    // is still set.
    EXPECT_EQ(context->flags, 0xFFFEFFFFu);  // -1 * 65536 + 0xFFFFFFFF, modulo 2^32
    EXPECT_NE(context->flags & rendek::kCpclFlag, 0u);
    EXPECT_EQ(PrtPrinterDestroy(printer), 0);
}

TEST(RendekCreate, ModelTableIsWellFormed)
{
    int cpclRows = 0;
    for (int i = 0; i < rendek::kModelCount; ++i) {
        const rendek::ModelRow& row = rendek::kModelTable[i];
        ASSERT_NE(row.modelName, nullptr);
        // The addresses are compared, not the contents. If a name occurred twice, the lookup would
        // return the same row for both and one of the two comparisons would fail.
        EXPECT_EQ(rendek::FindModel(row.modelName), &row) << "duplicate name " << row.modelName;
        // The last row has every flag set and would always count, so it is left out. At least one
        // specific model must carry CPCL.
        if (i < rendek::kModelCount - 1 && (row.commandSetFlags & rendek::kCpclFlag) != 0) ++cpclRows;
    }
    EXPECT_GT(cpclRows, 0);
}

// ---- invalid handles --------------------------------------------------------------------------

TEST(RendekHandles, NullDeadAndMadeUpHandlesAreRefusedEverywhere)
{
    printercore::PrinterObject untagged;
    untagged.sizeTag = 527;
    uint8_t zeros[64] = {};
    // Laid out and tagged like a printer object, but never handed out by a creation.
    printercore::PrinterObject madeUp;
    // The open flag is set so that a check of the object's fields alone would take this for a
    // printer with an open port.
    madeUp.openFlag = 1;
    // Destroyed handles, one of them from each creation and one with an open port.
    MemPeer peer("rendek_dead_handles");
    // Both printers are destroyed before the loop starts. The second may get the memory of the
    // first, and a live printer at that address would turn the dead handle into a valid one.
    void* destroyed = nullptr;
    ASSERT_EQ(PrtPrinterCreatorA(&destroyed, "RX100"), 0);
    ASSERT_EQ(PrtPortOpenA(destroyed, peer.Port().c_str()), 0);
    ASSERT_EQ(PrtPrinterDestroy(destroyed), 0);
    void* destroyedS = PrtPrinterCreatorS("RX100");
    ASSERT_NE(destroyedS, nullptr);
    ASSERT_EQ(PrtPrinterDestroy(destroyedS), 0);

    void* handles[] = {nullptr, &untagged, zeros, &madeUp, destroyed, destroyedS};
    for (void* handle : handles) {
        uint8_t buffer[16] = {};
        // 77 is a value no call here would store, so the zero expected below must have been
        // written by the refused call itself. It is set again before the second read for the same
        // reason.
        int32_t count = 77;
        EXPECT_EQ(PrtPortOpenA(handle, "MEM,x"), -6);
        EXPECT_EQ(PrtPortOpenW(handle, u"MEM,x"), -6);
        EXPECT_EQ(PrtPortClose(handle), -6);
        EXPECT_EQ(PrtWriteData(handle, "A", 1), -6);
        EXPECT_EQ(PrtReadData(handle, buffer, sizeof buffer, &count), -6);
        EXPECT_EQ(count, 0);
        count = 77;
        EXPECT_EQ(PrtReadDataEOF(handle, buffer, 0, sizeof buffer, 0, 10, &count), -6);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(CPCL_AddLabel(handle, 0, 400, 1), -6);
        EXPECT_EQ(CPCL_AddTextW(handle, 0, 4, 0, 0, 0, u"x"), -6);
        EXPECT_EQ(CPCL_AddImageA(handle, 0, 0, 0, "/nonexistent.png"), -6);
        EXPECT_EQ(PrtPrinterDestroy(handle), -6);
        EXPECT_EQ(PrtPrinterDestroy(handle), -6);  // and again
    }
    EXPECT_EQ(peer.Received(), "");
    // The open and close come from the setup above. No refused call may have reached the port of
    // the destroyed printer.
    EXPECT_EQ((std::vector<std::string>{"open", "close"}), peer.Events());
}

// ---- open and close ---------------------------------------------------------------------------

TEST_F(RendekPrinter, CloseAnswersNotOpenUnlessOpen)
{
    MemPeer peer(PeerName());
    EXPECT_EQ(PrtPortClose(printer), -309);
    ASSERT_EQ(Open(peer.Port()), 0);
    EXPECT_EQ(PrtPortClose(printer), 0);
    // The second close is refused without reaching the port, so the event list at the end shows
    // one close only.
    EXPECT_EQ(PrtPortClose(printer), -309);
    EXPECT_EQ(Write("A"), -309);
    EXPECT_EQ((std::vector<std::string>{"open", "close"}), peer.Events());
}

TEST_F(RendekPrinter, SecondOpenDestroysTheFirstPortObject)
{
    MemPeer first(PeerName() + "_1");
    MemPeer second(PeerName() + "_2");
    ASSERT_EQ(Open(first.Port()), 0);
    // There is no close in between: the open itself has to close and release the first port, as
    // the first peer's events show.
    ASSERT_EQ(Open(second.Port()), 0);
    EXPECT_EQ((std::vector<std::string>{"open", "close"}), first.Events());
    ASSERT_EQ(Write("AB"), 0);
    EXPECT_EQ(second.Received(), "AB");
    EXPECT_EQ(first.Received(), "");
}

TEST_F(RendekPrinter, FailedOpenLeavesThePortClosed)
{
    MemPeer peer(PeerName());
    // A working port is opened first, to show that a failed open does not leave the old connection
    // in use.
    ASSERT_EQ(Open(peer.Port()), 0);
    // A malformed string: the port library's code comes back unchanged and the old port is gone.
    EXPECT_EQ(Open("NOSUCHPORT"), ZEMO_IO_INVALID_SETTING);
    EXPECT_EQ(Write("A"), -309);
    EXPECT_EQ(PrtPortClose(printer), -309);
    // A null port string is refused with -1, the code for a bad argument, not with one from the
    // port library.
    EXPECT_EQ(PrtPortOpenA(printer, nullptr), -1);
}

TEST_F(RendekPrinter, WidePortStrings)
{
    MemPeer peer(PeerName());
    const std::string narrow = peer.Port();
    // Widening character by character is enough because the peer's port string is plain ASCII.
    const std::u16string wide(narrow.begin(), narrow.end());
    ASSERT_EQ(PrtPortOpenW(printer, wide.c_str()), 0);
    ASSERT_EQ(Write("W"), 0);
    EXPECT_EQ(peer.Received(), "W");

    // 255 bytes with the terminator fit the conversion area; 256 do not.
    const std::u16string longest(254, u'A');
    // The string names no real port, so the open may fail with another code. Only -1, the answer
    // for a string that is too long, is ruled out.
    EXPECT_NE(PrtPortOpenW(printer, longest.c_str()), -1);
    const std::u16string tooLong(255, u'A');
    EXPECT_EQ(PrtPortOpenW(printer, tooLong.c_str()), -1);
    EXPECT_EQ(PrtPortOpenW(printer, nullptr), -1);
}

TEST(RendekCodePage, WidePortStringsAreInTheSystemAnsiCodePage)
{
    testpeers::ExpectWidePortStringsInTheAnsiCodePage(
        {PrtPrinterCreatorW, PrtPortOpenW, PrtWriteData, PrtPrinterDestroy}, u"RX100");
}

// ---- write and read ---------------------------------------------------------------------------

TEST_F(RendekPrinter, WriteAndRead)
{
    MemPeer peer(PeerName());
    ASSERT_EQ(Open(peer.Port()), 0);
    // The length of 29 is given because the data holds a zero byte. It covers the 28 characters
    // written here and the literal's own terminator, so the job ends in 00 FF 00.
    const std::string job("! 0 200 200 210 1\r\nPRINT\r\n\0\xFF", 29);
    ASSERT_EQ(Write(job), 0);
    EXPECT_EQ(peer.Received(), job);

    // The reply holds a zero byte too, so the returned count is the only valid measure of its
    // length.
    peer.Push(std::string("OK\0\x01", 4));
    uint8_t buffer[16] = {};
    int32_t count = -1;
    ASSERT_EQ(PrtReadData(printer, buffer, sizeof buffer, &count), 0);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), std::string("OK\0\x01", 4));

    // Nothing waiting is a success with 0 bytes.
    count = -1;
    EXPECT_EQ(PrtReadData(printer, buffer, sizeof buffer, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(RendekPrinter, ReadNeverFillsMoreThanTheBuffer)
{
    MemPeer peer(PeerName());
    ASSERT_EQ(Open(peer.Port()), 0);
    peer.Push("0123456789");
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    int32_t count = -1;
    // Ten bytes are waiting but the size given is 4. The '#' characters after the fourth byte show
    // that nothing was written past it.
    ASSERT_EQ(PrtReadData(printer, buffer, 4, &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::string(buffer, 8), "0123####");
}

TEST_F(RendekPrinter, BadArgumentsAreRefused)
{
    MemPeer peer(PeerName());
    ASSERT_EQ(Open(peer.Port()), 0);
    uint8_t buffer[8];
    int32_t count = 0;
    EXPECT_EQ(PrtWriteData(printer, nullptr, 4), -1);
    EXPECT_EQ(PrtWriteData(printer, "A", -1), -1);
    EXPECT_EQ(PrtReadData(printer, nullptr, 8, &count), -1);
    EXPECT_EQ(PrtReadData(printer, buffer, 8, nullptr), -1);
    EXPECT_EQ(PrtReadDataEOF(printer, nullptr, 0, 8, 0, 10, &count), -1);
    EXPECT_EQ(PrtReadDataEOF(printer, buffer, 0, 8, 0, 10, nullptr), -1);
    // The start index 9 lies beyond the size of 8. Like the negative index below, it is a
    // parameter error and not a full buffer.
    EXPECT_EQ(PrtReadDataEOF(printer, buffer, 9, 8, 0, 10, &count), -1);
    EXPECT_EQ(PrtReadDataEOF(printer, buffer, -1, 8, 0, 10, &count), -1);
    EXPECT_EQ(peer.Received(), "");
}

// ---- read until an end byte -------------------------------------------------------------------

struct ReadUntilCase {
    // Used as part of the test name, so it may hold only letters, digits and underscores and must
    // be unique among the cases.
    const char* title;
    std::vector<std::string> pieces;  // the first is waiting before the call, one more per attempt
    int32_t start;
    // The size is that of the whole buffer, counted from its beginning and not from start: start 2
    // and size 6 leave room for four bytes.
    int32_t size;
    // With 0 nothing is skipped and storing starts at the first byte. Any other value drops
    // everything up to and including its first occurrence.
    uint8_t begin;
    // The end byte is stored as well and counts towards the space needed.
    uint8_t end;
    int32_t expectedResult;
    std::string expectedStored;
    size_t expectedPauses;
};

// Keeps the case title, not its bytes, in test listings.
void PrintTo(const ReadUntilCase& c, std::ostream* out)
{
    *out << c.title;
}

// Takes the printer and the pause recording from RendekPrinter and adds the case as a parameter.
class RendekReadUntil : public RendekPrinter, public ::testing::WithParamInterface<ReadUntilCase> {};

TEST_P(RendekReadUntil, StoresUpToTheEndByte)
{
    const ReadUntilCase& c = GetParam();
    MemPeer peer(PeerName());
    ASSERT_EQ(Open(peer.Port()), 0);
    peer.Push(c.pieces.front());
    // The first piece is already waiting. The others are handed to the recorder with the name of
    // the peer they are meant for, so the reply grows between attempts without a second thread.
    // SetUp resets the recorder for each case.
    PauseRecorder::peerName = peer.Name();
    PauseRecorder::pieces.assign(c.pieces.begin() + 1, c.pieces.end());

    // Four bytes more than the library is told about, so that a write past the size changes a '#'
    // and is noticed.
    std::vector<char> buffer(static_cast<size_t>(c.size) + 4, '#');
    int32_t stored = -1;
    EXPECT_EQ(PrtReadDataEOF(printer, buffer.data(), c.start, c.size, c.begin, c.end, &stored),
              c.expectedResult);
    ASSERT_EQ(stored, static_cast<int32_t>(c.expectedStored.size()));
    std::string expected(buffer.size(), '#');
    // For StartIndex the result is five '#', then the four bytes xyz and line feed, then eleven
    // '#', 20 in all. The comparison covers the bytes before, after and beyond the stored text.
    expected.replace(static_cast<size_t>(c.start), c.expectedStored.size(), c.expectedStored);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected);
    // Checks the number of pauses and that each was asked for with the value 20.
    EXPECT_EQ(PauseRecorder::pauses, std::vector<int32_t>(c.expectedPauses, 20));
}

// In ReplyInPieces "no" and "ise[" are dropped, "da", "ta" and "]" are stored, and "rest" is left
// out; the three later pieces cost three pauses. CapacityFillsFirst has four free bytes, takes
// ABCD and stops with -2, while EndByteFitsExactly needs the same four for ABC and the line feed
// and succeeds. Where the end or begin byte never comes, the call gives up with -332 after eleven
// pauses. What was stored by then is kept, and nothing is stored if the begin byte is missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, RendekReadUntil,
    ::testing::Values(
        ReadUntilCase{"CrLfReply", {"OK\r\n"}, 0, 64, 0, 10, 0, "OK\r\n", 0},
        ReadUntilCase{"BeginByteSkipped", {std::string("\x01\x02"
                                                       "A\x03",
                                                       4)},
                      0,
                      64,
                      2,
                      3,
                      0,
                      "A\x03",
                      0},
        ReadUntilCase{"StartIndex", {"xyz\n"}, 5, 16, 0, 10, 0, "xyz\n", 0},
        ReadUntilCase{"StopsAtTheFirstEndByte", {"ab\ncd\n"}, 0, 64, 0, 10, 0, "ab\n", 0},
        ReadUntilCase{"ReplyInPieces", {"no", "ise[da", "ta", "]rest"}, 0, 64, '[', ']', 0, "data]", 3},
        ReadUntilCase{"EndNeverArrives", {"ABC"}, 0, 64, 0, 10, -332, "ABC", 11},
        ReadUntilCase{"BeginNeverArrives", {"ABC\n"}, 0, 64, 2, 10, -332, "", 11},
        ReadUntilCase{"CapacityFillsFirst", {"ABCDEF\n"}, 2, 6, 0, 10, -2, "ABCD", 0},
        ReadUntilCase{"EndByteFitsExactly", {"ABC\n"}, 2, 6, 0, 10, 0, "ABC\n", 0}),
    [](const ::testing::TestParamInfo<ReadUntilCase>& info) { return std::string(info.param.title); });

TEST_F(RendekPrinter, ReadUntilEndsAtOnceOnAReadError)
{
    MemPeer peer(PeerName());
    ASSERT_EQ(Open(peer.Port()), 0);
    peer.Drop();
    char buffer[16];
    int32_t stored = -1;
    EXPECT_EQ(PrtReadDataEOF(printer, buffer, 0, sizeof buffer, 0, 10, &stored), ZEMO_IO_READ_FAILED);
    EXPECT_EQ(stored, 0);
    // A read error is not retried like an empty read: the port library's code comes back at once,
    // without a pause.
    EXPECT_TRUE(PauseRecorder::pauses.empty());
}

TEST_F(RendekPrinter, ReadUntilNeedsAnOpenPort)
{
    char buffer[16];
    int32_t stored = -1;
    EXPECT_EQ(PrtReadDataEOF(printer, buffer, 0, sizeof buffer, 0, 10, &stored), -309);
    // The count is set to 0 even though the call is refused before reading.
    EXPECT_EQ(stored, 0);
}

// ---- a real socket ----------------------------------------------------------------------------

TEST_F(RendekPrinter, TcpExchangeAndRepeatedOpen)
{
    TcpListener listener;
    // The open can succeed before Accept is called, because the system completes the connection
    // for a listening socket by itself.
    ASSERT_EQ(Open(listener.PortString()), 0);
    const int first = listener.Accept();
    ASSERT_GE(first, 0);
    const std::string request = "! U1 getvar \"device.languages\"\r\n";
    ASSERT_EQ(Write(request), 0);
    EXPECT_EQ(listener.Receive(first, request.size()), request);

    listener.Send(first, "\"zpl\"\r\n");
    char buffer[32] = {};
    int32_t stored = 0;
    int32_t result = PrtReadDataEOF(printer, buffer, 0, sizeof buffer, 0, 10, &stored);
    // The reply may need more than one attempt to arrive; the pauses are recorded, not slept.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(stored)), "\"zpl\"\r\n");

    // Opening again drops the first connection and makes a new one.
    ASSERT_EQ(Open(listener.PortString()), 0);
    // The first connection must be closed by the library, since the test does not close the port
    // before opening again.
    EXPECT_TRUE(listener.PeerClosed(first));
    const int second = listener.Accept();
    ASSERT_GE(second, 0);
    ASSERT_EQ(Write("X"), 0);
    EXPECT_EQ(listener.Receive(second, 1), "X");
    listener.Send(second, "ok");
    int32_t received = 0;
    // A read with nothing waiting succeeds with 0 bytes, so the loop asks up to 20 times until the
    // answer is there. A real read error ends the test at once.
    for (int attempt = 0; attempt < 20 && received == 0; ++attempt)
        ASSERT_EQ(PrtReadData(printer, buffer, sizeof buffer, &received), 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(received)), "ok");

    EXPECT_EQ(PrtPortClose(printer), 0);
    EXPECT_TRUE(listener.PeerClosed(second));
    EXPECT_EQ(PrtPortClose(printer), -309);
}

TEST_F(RendekPrinter, UnreachableNetworkPrinter)
{
    int port;
    {
        TcpListener closed;  // a port that nobody listens on once this closes
        port = std::stoi(closed.PortString().substr(14));
    }
    EXPECT_EQ(Open("NET,127.0.0.1:" + std::to_string(port)), ZEMO_IO_NET_UNREACHABLE);
    // The refused connection leaves the port closed, so a write answers with the code for a port
    // that is not open.
    EXPECT_EQ(Write("A"), -309);
}

TEST(RendekDestroy, DestroyAfterOpenReleasesThePort)
{
    MemPeer peer("rendek_destroy_after_open");
    void* printer = nullptr;
    ASSERT_EQ(PrtPrinterCreatorA(&printer, "RX100"), 0);
    ASSERT_EQ(PrtPortOpenA(printer, peer.Port().c_str()), 0);
    // The port is still open here. Destroying the printer must release it without a PrtPortClose
    // before.
    EXPECT_EQ(PrtPrinterDestroy(printer), 0);
    // The port library closes a port it destroys.
    EXPECT_EQ((std::vector<std::string>{"open", "close"}), peer.Events());
}

}  // namespace
