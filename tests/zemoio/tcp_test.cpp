// NET ports against a listener on the loopback interface.
#include "port_helpers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// A listening socket on 127.0.0.1 with a port chosen by the system.
class Loopback : public ::testing::Test {
protected:
    // Binding to port 0 lets the system pick a free port, which getsockname then reads back for
    // the port string. The ASSERT macros stop the setup at the first failing call.
    void SetUp() override
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener, 4), 0);
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port_number = ntohs(address.sin_port);
    }
    // A test that closes the peer itself must set it to -1 or replace it, or the descriptor would
    // be closed a second time here.
    void TearDown() override
    {
        if (peer >= 0) {
            close(peer);
        }
        close(listener);
    }

    std::string port_string() const { return "NET,127.0.0.1:" + std::to_string(port_number); }

    // Opens the port and accepts its connection on the listener.
    void connect(test_port& port)
    {
        // Open and accept can run one after the other on a single thread, because the system
        // completes the connection in the listener's backlog before accept takes it. A failed
        // ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(port.created, ZEMO_IO_OK);
        ASSERT_EQ(port.open(), ZEMO_IO_OK);
        peer = accept(listener, nullptr, nullptr);
        ASSERT_GE(peer, 0);
    }

    // Gathers until at least count bytes are there, as TCP may deliver one write in several parts.
    // A closed or failed connection ends the loop early, and the caller sees that as a shorter
    // string.
    std::string receive_exactly(size_t count)
    {
        std::string received;
        char buffer[65536];
        while (received.size() < count) {
            const ssize_t got = recv(peer, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            received.append(buffer, static_cast<size_t>(got));
        }
        return received;
    }

    int listener = -1;
    int peer = -1;
    int port_number = 0;
};

TEST_F(Loopback, WriteArrivesIntactAndReadTakesWhatArrived)
{
    test_port port(port_string());
    connect(port);
    // The zero byte is appended as a character, because a literal converted to a string would end
    // at it. The request then holds 15 + 1 + 2 = 18 bytes.
    const std::string request = std::string("ZZZGETVERSION\r\n") + '\0' + "\x12\x62";
    int32_t written = 0;
    ASSERT_EQ(port.write(request, &written), ZEMO_IO_OK);
    EXPECT_EQ(written, static_cast<int32_t>(request.size()));
    EXPECT_EQ(receive_exactly(request.size()), request);

    const std::string reply = "V1.23\r\n";
    ASSERT_EQ(send(peer, reply.data(), reply.size(), 0), static_cast<ssize_t>(reply.size()));
    port.set_read_timeout(5000);
    std::string received;
    EXPECT_EQ(port.read(received), ZEMO_IO_OK);
    // Loopback delivers a small send at once; the read takes all of it, not one byte.
    EXPECT_EQ(received, reply);
}

// Ten bytes arrive for a buffer of four: the first read hands over "0123", and the other six must
// still be there for the second.
TEST_F(Loopback, ReadWaitsForALateFirstByteAndFillsNoMoreThanTheBuffer)
{
    test_port port(port_string());
    connect(port);
    port.set_read_timeout(10000);
    std::thread late([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        send(peer, "0123456789", 10, 0);
    });
    std::string received;
    EXPECT_EQ(port.read(received, 4), ZEMO_IO_OK);
    late.join();
    EXPECT_EQ(received, "0123");
    EXPECT_EQ(port.read(received, 64), ZEMO_IO_OK);
    EXPECT_EQ(received, "456789");
}

TEST_F(Loopback, ReadOfNothingIsASuccessWithNoBytes)
{
    // Set before the port is made, and no other read timeout is given until set_read_timeout(0)
    // further down. Both the 20 ms wait and the zero wait must clear the stale string and count as
    // success.
    setenv("ZEMOIO_READ_TIMEOUT_MS", "20", 1);
    test_port port(port_string());
    connect(port);
    std::string received = "stale";
    EXPECT_EQ(port.read(received), ZEMO_IO_OK);
    EXPECT_EQ(received, "");
    port.set_read_timeout(0);
    EXPECT_EQ(port.read(received), ZEMO_IO_OK);
    EXPECT_EQ(received, "");
}

TEST_F(Loopback, PeerCloseFailsTheReadAfterTheLastBytes)
{
    test_port port(port_string());
    connect(port);
    port.set_read_timeout(5000);
    send(peer, "bye", 3, 0);
    // Closing after the send lets the three bytes arrive ahead of the end of the stream, so the
    // first read succeeds and only the second fails.
    close(peer);
    peer = -1;
    std::string received;
    EXPECT_EQ(port.read(received), ZEMO_IO_OK);
    EXPECT_EQ(received, "bye");
    EXPECT_EQ(port.read(received), ZEMO_IO_READ_FAILED);
    // Writing to the closed connection fails instead of raising SIGPIPE.
    int32_t result = ZEMO_IO_OK;
    // The first writes may still succeed, since the system accepts bytes before the other side's
    // reset comes back. The loop repeats until one fails, with a bound of 50.
    for (int i = 0; i < 50 && result == ZEMO_IO_OK; ++i) {
        result = port.write(std::string(4096, 'x'));
    }
    EXPECT_EQ(result, ZEMO_IO_WRITE_FAILED);
}

TEST_F(Loopback, LargeWriteIsDeliveredCompletely)
{
    test_port port(port_string());
    connect(port);
    std::string block(8 * 1024 * 1024, '\0');
    for (size_t i = 0; i < block.size(); ++i) {
        // The i / 251 term keeps the pattern from repeating every 256 bytes, so lost or swapped
        // stretches show. Index 0 gives 0, while index 256 gives 1792 + 1 = 1793, which is stored
        // as 1.
        block[i] = static_cast<char>(i * 7 + i / 251);
    }
    std::string received;
    // The reader must run alongside the write: 8 MiB can be more than the socket buffers hold, and
    // the write would then stall with nobody reading.
    std::thread reader([&] { received = receive_exactly(block.size()); });
    int32_t written = 0;
    EXPECT_EQ(port.write(block, &written), ZEMO_IO_OK);
    reader.join();
    EXPECT_EQ(written, static_cast<int32_t>(block.size()));
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print both 8 MiB strings.
    EXPECT_TRUE(received == block);
}

TEST_F(Loopback, StalledWriteTimesOut)
{
    setenv("ZEMOIO_WRITE_TIMEOUT_MS", "200", 1);
    test_port port(port_string());
    connect(port);  // the peer never reads
    // Large enough that the socket buffers can't take it all. Some bytes go out before the stall,
    // so the count must lie strictly between 0 and the full size.
    const std::string block(64 * 1024 * 1024, 'x');
    int32_t written = -1;
    EXPECT_EQ(port.write(block, &written), ZEMO_IO_WRITE_TIMEOUT);
    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<int32_t>(block.size()));
}

TEST_F(Loopback, OpenTwiceAnswersAlreadyOpenAndReopenAfterClose)
{
    test_port port(port_string());
    connect(port);
    EXPECT_EQ(port.open(), ZEMO_IO_ALREADY_OPEN);
    EXPECT_EQ(port.close(), ZEMO_IO_OK);
    EXPECT_EQ(port.close(), ZEMO_IO_NOT_OPEN);
    // The old connection's descriptor is closed here because connect overwrites peer with the
    // newly accepted one.
    close(peer);
    connect(port);
    EXPECT_EQ(port.write("again"), ZEMO_IO_OK);
    EXPECT_EQ(receive_exactly(5), "again");
}

TEST_F(Loopback, AHostNameIsLookedUp)
{
    test_port port("NET,localhost:" + std::to_string(port_number));
    connect(port);
    EXPECT_EQ(port.write("by name"), ZEMO_IO_OK);
    EXPECT_EQ(receive_exactly(7), "by name");
}

TEST_F(Loopback, UnreachableAddressesAnswerNetUnreachable)
{
    close(listener);  // nothing listens on that port now: refused
    // A fresh socket that is neither bound nor listening, so the old port stays refused while
    // TearDown still has a valid descriptor to close.
    listener = socket(AF_INET, SOCK_STREAM, 0);
    test_port refused(port_string());
    EXPECT_EQ(refused.open(), ZEMO_IO_NET_UNREACHABLE);
    EXPECT_EQ(refused.close(), ZEMO_IO_NOT_OPEN);

    // The top-level domain .invalid is reserved and never resolves, so this open fails at the name
    // lookup, yet it gives the same result as a refused connection.
    test_port unknown("NET,no-such-printer.invalid");
    EXPECT_EQ(unknown.open(), ZEMO_IO_NET_UNREACHABLE);
}

}  // namespace
