// The virtual printer over real transports: TCP sockets, a zemoio MEM port, a pseudo terminal.
#include "virtual_printer.h"

#include "zemoio.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace virtualprinter {
namespace {

using namespace std::string_literals;

// Reads until `wanted` bytes or the peer falls silent for a second (or closes).
std::string ReadFd(int fd, size_t wanted)
{
    // The result may be shorter than wanted, after silence or a close, or longer, since a read
    // takes up to 512 bytes. Callers compare the whole string, so surplus bytes that arrive in the
    // last read fail the test too.
    std::string received;
    char buffer[512];
    while (received.size() < wanted) {
        // The second of patience starts again with each chunk, so a slow but steady reply is read
        // to its end.
        pollfd polled{fd, POLLIN, 0};
        if (::poll(&polled, 1, 1000) <= 0) break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        received.append(buffer, static_cast<size_t>(n));
    }
    return received;
}

// Bytes that a paced server hands over together (about a millisecond of its line).
size_t WireSlack(int baud) { return std::max(1, baud / 10000); }

// A read of 0 bytes is the orderly end of the stream. Replies must be read first, because a
// leftover byte makes this false, as do two seconds of silence.
bool PeerClosed(int fd)
{
    pollfd polled{fd, POLLIN, 0};
    if (::poll(&polled, 1, 2000) <= 0) return false;
    char byte;
    return ::read(fd, &byte, 1) == 0;
}

void WriteFd(int fd, const std::string& bytes)
{
    // A short write counts as a failure. The ASSERT leaves only this helper, so the calling test
    // runs on.
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

class Tcp : public ::testing::Test {
protected:
    Profile MakeProfile()
    {
        Profile profile;
        profile.version = {1, 2, 3};
        return profile;
    }
    // The printer is declared before the server built on it, so it is constructed first and
    // destroyed last.
    VirtualPrinter printer{MakeProfile()};
    TcpServer server{printer};

    void SetUp() override
    {
        std::string error;
        // Port 0 lets the system choose a free port, so parallel runs do not collide; port() then
        // tells which one it was.
        ASSERT_TRUE(server.Listen("127.0.0.1", 0, &error)) << error;
        ASSERT_NE(server.port(), 0);
    }

    // The caller closes the returned descriptor. The check inside is an EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    int Connect()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    }
};

TEST_F(Tcp, AnswersRequestsSplitAcrossSegments)
{
    const int fd = Connect();
    WriteFd(fd, "ZZZGETVER");
    ::usleep(20000);
    // This piece ends the version request and carries the first byte of the two-byte block read,
    // so the server has to answer one request and keep the start of the next.
    WriteFd(fd, "SION\r\n\x12");
    ::usleep(20000);
    WriteFd(fd, "\x62");
    // Three version bytes and the 256-byte block make 259 bytes, in the order of the requests.
    const std::string reply = ReadFd(fd, 3 + kBlockSize);
    const Block block = DefaultBlock();
    EXPECT_EQ(reply, "\x01\x02\x03"s + std::string(block.begin(), block.end()));
    ::close(fd);
}

TEST_F(Tcp, ConnectionsHaveSeparateStreams)
{
    const int first = Connect();
    const int second = Connect();
    // Half a request stays waiting on the first connection while the second one is served. With a
    // shared buffer the probe bytes would land in the middle of the version request.
    WriteFd(first, "ZZZGET");
    WriteFd(second, "\x1B\x1B\x08");
    EXPECT_EQ(ReadFd(second, 1), "\x01");
    WriteFd(first, "VERSION\r\n");
    EXPECT_EQ(ReadFd(first, 3), "\x01\x02\x03");
    ::close(first);
    ::close(second);
}

TEST_F(Tcp, DroppedConnectionFaultClosesAfterTheRequestsAndNextConnectionWorks)
{
    Faults faults;
    faults.dropAfterRequests = 1;
    printer.setFaults(faults);
    const int fd = Connect();
    WriteFd(fd, "ZZZGETVERSION\r\n");
    // The request that reaches the limit is still answered in full; the connection closes only
    // afterwards.
    EXPECT_EQ(ReadFd(fd, 3), "\x01\x02\x03");
    EXPECT_TRUE(PeerClosed(fd));
    ::close(fd);

    // The fault is still set, but the count starts afresh with each connection, so the first
    // request here is answered again.
    const int again = Connect();
    WriteFd(again, "ZZZGETVERSION\r\n");
    EXPECT_EQ(ReadFd(again, 3), "\x01\x02\x03");
    ::close(again);
}

TEST_F(Tcp, DelayedReplyStillArrivesWhole)
{
    Faults faults;
    // The delay has to stay below the one second that ReadFd waits for a chunk.
    faults.delayMs = 150;
    printer.setFaults(faults);
    const int fd = Connect();
    WriteFd(fd, "ZZZGETVERSION\r\n");
    EXPECT_EQ(ReadFd(fd, 3), "\x01\x02\x03");
    ::close(fd);
}

TEST_F(Tcp, StopWithOpenConnectionsReturnsAndRecordsPartialRequest)
{
    const int fd = Connect();
    WriteFd(fd, "ZZZGET");
    // Half a request gets no answer, so this call waits out its full second.
    ReadFd(fd, 1);  // lets the server take the bytes in
    server.Stop();
    EXPECT_TRUE(PeerClosed(fd));
    ::close(fd);
    // The unfinished bytes are looked for only after Stop, when the stream has ended and what was
    // left in it has been recorded.
    const auto transcript = printer.transcript();
    ASSERT_FALSE(transcript.empty());
    EXPECT_EQ(transcript.back().bytes, (std::vector<uint8_t>{'Z', 'Z', 'Z', 'G', 'E', 'T'}));
}

TEST(TcpListen, BusyPortIsReported)
{
    // The first server stays alive to the end of the test, so its port is still taken when the
    // second asks for it.
    VirtualPrinter printer;
    TcpServer first(printer);
    ASSERT_TRUE(first.Listen("127.0.0.1", 0));
    TcpServer second(printer);
    std::string error;
    EXPECT_FALSE(second.Listen("127.0.0.1", first.port(), &error));
    EXPECT_FALSE(error.empty());
}

// ---- MEM port ----

std::string ReadPort(void* port, size_t wanted)
{
    auto* object = static_cast<zemo_io_port*>(port);
    std::string received;
    char buffer[512];
    // A read may succeed with no bytes yet, so the number of attempts is bounded; otherwise a
    // silent printer would hang the test.
    for (int attempt = 0; attempt < 30 && received.size() < wanted; ++attempt) {
        int32_t got = 0;
        if (object->read(object, buffer, 0, sizeof buffer, &got) != ZEMO_IO_OK) break;
        // A negative count would turn into a huge size_t, so it is raised to 0 first.
        received.append(buffer, static_cast<size_t>(std::max(got, 0)));
    }
    return received;
}

// Returns the port's status and drops the written count; callers that need success compare it with
// ZEMO_IO_OK.
int32_t WritePort(void* port, const std::string& bytes)
{
    auto* object = static_cast<zemo_io_port*>(port);
    int32_t written = 0;
    return object->write(object, bytes.data(), 0, static_cast<int32_t>(bytes.size()), &written);
}

class Mem : public ::testing::Test {
protected:
    Profile MakeProfile()
    {
        Profile profile;
        profile.version = {4, 5, 6};
        return profile;
    }
    VirtualPrinter printer{MakeProfile()};
    MemPeer peer{printer, "vp-test"};
    void* port = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(peer.registered());
        // The peer has to be registered before this, since the port is created from the name the
        // peer gives out.
        ASSERT_EQ(zemo_io_port_creator(&port, peer.portString().c_str()), ZEMO_IO_OK);
        auto* object = static_cast<zemo_io_port*>(port);
        ASSERT_EQ(object->open(object), ZEMO_IO_OK);
    }
    // The port is destroyed here, before the peer and the printer, which go with the fixture's
    // members.
    void TearDown() override { zemo_io_port_destroy(port); }
};

TEST_F(Mem, AnswersThroughTheInProcessPort)
{
    ASSERT_EQ(WritePort(port, "ZZZGETVERSION\r\n"), ZEMO_IO_OK);
    EXPECT_EQ(ReadPort(port, 3), "\x04\x05\x06");
    ASSERT_EQ(WritePort(port, "\x1B\x1C& V1 getval \"ppl\"\r\n"), ZEMO_IO_OK);
    // The reply ends with a zero byte, and the s suffix keeps it in the expected text: 4 bytes,
    // not 3.
    EXPECT_EQ(ReadPort(port, 4), "tsc\0"s);
}

TEST_F(Mem, DelayedRepliesKeepTheirOrder)
{
    Faults faults;
    faults.delayMs = 100;
    printer.setFaults(faults);
    ASSERT_EQ(WritePort(port, "ZZZGETVERSION\r\n"), ZEMO_IO_OK);
    // The second request is written while the first answer is still held back. Its one-byte reply
    // must not overtake the three version bytes.
    ASSERT_EQ(WritePort(port, "\x1B\x1B\x08"), ZEMO_IO_OK);
    EXPECT_EQ(ReadPort(port, 4), "\x04\x05\x06\x01");
}

TEST_F(Mem, DroppedConnectionFailsTheReadsAfterTheLastAnsweredRequest)
{
    Faults faults;
    faults.dropAfterRequests = 1;
    printer.setFaults(faults);
    ASSERT_EQ(WritePort(port, "ZZZGETVERSION\r\n"), ZEMO_IO_OK);
    EXPECT_EQ(ReadPort(port, 3), "\x04\x05\x06");
    // The status is ignored because the test does not settle whether a write after the drop
    // succeeds; the read below is what must fail.
    WritePort(port, "ZZZGETVERSION\r\n");
    auto* object = static_cast<zemo_io_port*>(port);
    char buffer[16];
    int32_t got = 0;
    // A dropped connection has to be an error, so that it differs from a printer that is merely
    // silent and gives a good read of 0 bytes.
    EXPECT_EQ(object->read(object, buffer, 0, sizeof buffer, &got), ZEMO_IO_READ_FAILED);
}

// ---- pseudo terminal ----

TEST(Pty, AnswersOnTheSlaveDevice)
{
    Profile profile;
    profile.serialNumber = "5230012345";
    VirtualPrinter printer(profile);
    PtyServer server(printer);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    ASSERT_EQ(server.portString(9600), server.devicePath() + ",BAUDRATE_9600");

    // A client opens and closes the device per exchange, as the tool does.
    for (int round = 0; round < 2; ++round) {
        // O_NOCTTY keeps the device from becoming the controlling terminal of the test process.
        const int fd = ::open(server.devicePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        // Without raw mode the terminal layer would hold input back until a line end, echo it and
        // translate line ends, and the exchange would no longer be byte for byte.
        termios raw{};
        ::tcgetattr(fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(fd, TCSANOW, &raw);
        WriteFd(fd, "ZZZGETSN\r\n");
        // Ten digits and the line end make 12 bytes.
        EXPECT_EQ(ReadFd(fd, 12), "5230012345\r\n");
        ::close(fd);
    }
}

// ---- the link model ----

// A block read (2 request bytes, 256 reply bytes) across a paced line, on TCP and on the pseudo
// terminal: the reply starts after the request's bytes and the answer time, and its bytes come
// one after the other at the line's rate, not all at once after a fixed delay.
TEST(Link, BytesCrossAtTheLinesRateBothWaysAfterTheAnswerTime)
{
    struct Case {
        bool pty;
        int baud;
        int answerMs;
    };
    const Case cases[] = {{false, 9600, 0}, {false, 115200, 30}, {true, 9600, 30}, {true, 115200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pty ? "pty " : "tcp ") + std::to_string(c.baud) + " answer " +
                     std::to_string(c.answerMs));
        Profile profile;
        profile.link = {c.baud, c.answerMs};
        VirtualPrinter printer(profile);
        // Both servers are built on the same printer in each round, but only the one the case asks
        // for is started.
        TcpServer tcp(printer);
        PtyServer pty(printer);
        int fd = -1;
        if (c.pty) {
            ASSERT_TRUE(pty.Start());
            fd = ::open(pty.devicePath().c_str(), O_RDWR | O_NOCTTY);
            termios raw{};
            ::tcgetattr(fd, &raw);
            ::cfmakeraw(&raw);
            ::tcsetattr(fd, TCSANOW, &raw);
        } else {
            ASSERT_TRUE(tcp.Listen("127.0.0.1", 0));
            fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(tcp.port());
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        }
        ASSERT_GE(fd, 0);

        // The clock starts before the write, so the time of the request's own bytes is part of
        // what is measured.
        const auto start = std::chrono::steady_clock::now();
        WriteFd(fd, "\x12\x62");
        // This returns with the first chunk, which may hold more than one byte; the next read
        // therefore asks only for what is still missing.
        std::string reply = ReadFd(fd, 1);
        const double firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        reply += ReadFd(fd, kBlockSize - reply.size());
        const double lastMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ::close(fd);

        const Block block = DefaultBlock();
        EXPECT_EQ(reply, std::string(block.begin(), block.end()));
        // A byte takes ten bits on a serial line, with its start and stop bits, so it lasts 10000
        // / baud milliseconds: about 1.04 at 9600.
        const double byteMs = 10000.0 / c.baud;
        // Two request bytes and 256 reply bytes cross the line. At 9600 baud with a 30 ms answer
        // time that is 30 + 258 * 1.0417, or 298.75 ms.
        const double floorMs = c.answerMs + (2 + kBlockSize) * byteMs;
        // The first reply byte can be there only after two request bytes, the answer time and its
        // own passage, hence three byte times; half a millisecond is left for rounding.
        EXPECT_GE(firstMs, c.answerMs + 3 * byteMs - 0.5);
        EXPECT_GE(lastMs, floorMs - 0.5);
        EXPECT_LE(lastMs, floorMs * 1.5 + 100);  // a busy machine is late, never early
        // The bytes trickle in (a reader held up by a busy machine only narrows this, so it is
        // checked where the spread is long: at 9600 baud).
        if (c.baud == 9600) {
            // At 9600 baud the slack is one byte, because 9600 / 10000 is 0 and is raised to 1.
            // The spread must then be at least 254 byte times less 1 ms, about 263.6 ms.
            EXPECT_GE(lastMs - firstMs, (kBlockSize - 2 * WireSlack(c.baud)) * byteMs - 1.0);
        }
    }
}

}  // namespace
}  // namespace virtualprinter
