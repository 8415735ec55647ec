// zemo_io_read_until on every transport that can answer: the wait ends as soon as what is
// waited for has come and otherwise at the deadline, with the bytes that came by then.
#include "port_helpers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// The time limit each case hands to the read, in milliseconds. The piece times in the case table
// are set against it: 150 lies inside the limit, and kWaitMs + 150 = 450 lies past it.
constexpr int32_t kWaitMs = 300;

struct Piece {
    int atMs;  // after the read has begun
    std::string bytes;
};

// One exchange, run the same way on each transport. The size is the buffer's length and so the
// most that can be read. An endByte of -1 names no end byte, which leaves a full buffer as the
// only way to finish early.
struct Case {
    const char* name;
    std::vector<Piece> pieces;
    int32_t size;
    int32_t endByte;
    std::string expected;
    bool endsBeforeTheDeadline;
};

const std::vector<Case>& Cases()
{
    // Where an end byte is given, the size of 512 is far more than is sent, so only the byte
    // itself can end the wait early. Strings holding a zero byte are built with an explicit
    // length, because a plain literal would stop at the zero: "c\0" with length 2 keeps both
    // bytes.
    static const std::vector<Case> cases = {
        {"answer at once", {{0, "ABCDEFGH"}}, 8, -1, "ABCDEFGH", true},
        {"late but inside the deadline", {{150, "ABCDEFGH"}}, 8, -1, "ABCDEFGH", true},
        {"in pieces", {{0, "ABC"}, {60, "DEF"}, {120, "GH"}}, 8, -1, "ABCDEFGH", true},
        {"one byte short", {{0, "ABCDEFG"}}, 8, -1, "ABCDEFG", false},
        {"silent", {}, 8, -1, "", false},
        {"after the deadline", {{kWaitMs + 150, "ABCDEFGH"}}, 8, -1, "", false},
        {"end byte in the second piece", {{0, "ts"}, {60, std::string("c\0", 2)}}, 512, 0, std::string("tsc\0", 4), true},
        {"end byte never comes", {{0, "tsc"}}, 512, 0, "tsc", false},
    };
    return cases;
}

// A printer on the other side of one transport: opens the port and sends bytes to it.
struct Peer {
    virtual ~Peer() = default;
    virtual std::string PortString() = 0;
    virtual void Connected() {}  // after the port's open
    virtual void Send(const std::string& bytes) = 0;
};

// The name "read_until" ties the parts together: registering, pushing and unregistering use it,
// and the port string carries it after "MEM,".
struct MemPeer : Peer {
    MemPeer()
    {
        zemo_io_mem_peer table{};
        table.received = [](void*, const uint8_t*, int32_t) {};
        // A constructor can't return the result, so it is kept for a test to assert before it
        // relies on the peer.
        registered = zemo_io_mem_register("read_until", &table) == ZEMO_IO_OK;
    }
    ~MemPeer() override { zemo_io_mem_unregister("read_until"); }
    std::string PortString() override { return "MEM,read_until"; }
    void Send(const std::string& bytes) override
    {
        zemo_io_mem_push("read_until", bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    bool registered = false;
};

struct TcpPeer : Peer {
    TcpPeer()
    {
        listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(listening, reinterpret_cast<sockaddr*>(&address), length);
        listen(listening, 4);
        // The address was bound with port 0, which lets the system choose a free one. Only
        // getsockname tells which port that was, and PortString needs it.
        getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~TcpPeer() override
    {
        Hangup();
        close(listening);
    }
    std::string PortString() override { return "NET,127.0.0.1:" + std::to_string(port); }
    // Must follow a successful open, since accept4 blocks until a connection is there. The peer
    // serves all cases in turn, so the connection of the case before is closed first.
    void Connected() override
    {
        Hangup();
        connection = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    }
    void Send(const std::string& bytes) override
    {
        // With MSG_NOSIGNAL a send to a closed connection returns an error instead of ending the
        // test process with SIGPIPE.
        send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    void Hangup()
    {
        if (connection >= 0) close(connection);
        // Resetting to -1 makes a repeated call harmless, so the destructor can call this whether
        // or not a connection was ever accepted.
        connection = -1;
    }
    int listening = -1;
    int connection = -1;
    uint16_t port = 0;
};

struct SerialPeer : Peer {
    SerialPeer()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        // The terminal side can be opened only after grantpt and unlockpt. ptsname returns a
        // pointer to static storage, so the name is copied into a string.
        grantpt(master);
        unlockpt(master);
        device = ptsname(master);
    }
    ~SerialPeer() override { close(master); }
    std::string PortString() override { return device + ",BAUDRATE_115200"; }
    // Bytes written to the master arrive as input on the terminal side, which is the side the port
    // opens.
    void Send(const std::string& bytes) override
    {
        [[maybe_unused]] ssize_t written = write(master, bytes.data(), bytes.size());
    }
    int master = -1;
    std::string device;
};

struct Transport {
    const char* name;
    std::function<std::unique_ptr<Peer>()> make;
};

class ReadUntil : public ::testing::TestWithParam<Transport> {};

TEST_P(ReadUntil, EndsWhenTheAnswerIsThereOrAtTheDeadlineWithWhatCame)
{
    std::unique_ptr<Peer> peer = GetParam().make();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        test_port port(peer->PortString());
        ASSERT_EQ(port.created, ZEMO_IO_OK);
        ASSERT_EQ(port.open(), ZEMO_IO_OK);
        peer->Connected();

        // Taken before the printer thread and the read begin, so the measured time can't come out
        // shorter than the wait itself. Pieces are sent at absolute times from here, so a slow
        // send doesn't push back the ones after it.
        const Clock::time_point start = Clock::now();
        std::thread printer([&] {
            for (const Piece& piece : c.pieces) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(piece.atMs));
                peer->Send(piece.bytes);
            }
        });
        // The filler differs from what any case sends, so a count that is larger than the bytes
        // really stored shows up as a wrong string. Likewise, the -1 below shows whether the call
        // set the count at all.
        std::string buffer(static_cast<size_t>(c.size), '\x55');
        int32_t transferred = -1;
        const int32_t result =
            zemo_io_read_until(port.raw, buffer.data(), c.size, kWaitMs, c.endByte, &transferred);
        // Measured before the join: in the case that sends at 450 ms the join lasts until then,
        // and that must not count as reading time. The join itself comes before the assertions,
        // because a failed ASSERT returns, and destroying a thread that is still joinable
        // terminates the process.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        printer.join();

        EXPECT_EQ(result, ZEMO_IO_OK);
        ASSERT_GE(transferred, 0);
        EXPECT_EQ(buffer.substr(0, static_cast<size_t>(transferred)), c.expected);
        // An early end must stay below 300 ms, as with pieces at 0, 60 and 120 ms that fill 8
        // bytes. A short or silent answer must use the whole 300 ms, though the result is still
        // ZEMO_IO_OK.
        if (c.endsBeforeTheDeadline)
            EXPECT_LT(elapsed.count(), kWaitMs);
        else
            EXPECT_GE(elapsed.count(), kWaitMs);
    }
}

// Each transport gets a factory, so the peer is made when its test runs and not during static
// initialization. The last function turns the transport's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Transports, ReadUntil,
    ::testing::Values(Transport{"MEM", [] { return std::unique_ptr<Peer>(new MemPeer); }},
                      Transport{"TCP", [] { return std::unique_ptr<Peer>(new TcpPeer); }},
                      Transport{"serial", [] { return std::unique_ptr<Peer>(new SerialPeer); }}),
    [](const ::testing::TestParamInfo<Transport>& info) { return std::string(info.param.name); });

TEST(ReadUntilEdges, AWriteOnlyPortAnswersNothingAtTheDeadline)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/zemoio-read-until-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string device = std::string(folder) + "/lp";
    close(open(device.c_str(), O_CREAT | O_WRONLY, 0600));
    {
        // The inner scope destroys the port before the file and its folder are removed.
        test_port port(device);
        ASSERT_EQ(port.open(), ZEMO_IO_OK);
        char buffer[4];
        int32_t transferred = -1;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(zemo_io_read_until(port.raw, buffer, 4, 120, -1, &transferred), ZEMO_IO_OK);
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(120));
        EXPECT_EQ(transferred, 0);
    }
    unlink(device.c_str());
    rmdir(folder);
}

// Two of eight bytes come, then the connection drops after about 30 ms. The read reports the
// failure but still counts the two bytes, and it doesn't sit out its 2000 ms.
TEST(ReadUntilEdges, ADroppedConnectionEndsTheWaitWithTheBytesBeforeIt)
{
    MemPeer peer;
    ASSERT_TRUE(peer.registered);
    test_port port(peer.PortString());
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    std::thread printer([&] {
        peer.Send("AB");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        zemo_io_mem_drop("read_until");
    });
    char buffer[8];
    int32_t transferred = -1;
    const Clock::time_point start = Clock::now();
    const int32_t result = zemo_io_read_until(port.raw, buffer, 8, 2000, -1, &transferred);
    printer.join();
    EXPECT_EQ(result, ZEMO_IO_READ_FAILED);
    // The count is clamped at 0, since a negative value cast to size_t would become a huge length
    // and read far past the buffer.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max(transferred, 0))), "AB");
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
}

// The port is never opened. Rows with a bad argument still expect that argument's own error, so
// those checks must come ahead of the one for an open port; only the row with nothing else wrong
// expects ZEMO_IO_NOT_OPEN.
TEST(ReadUntilEdges, BadArgumentsAndClosedOrDestroyedPortsAreRefused)
{
    MemPeer peer;
    test_port port(peer.PortString());
    char buffer[4];
    int32_t transferred = 7;
    struct Row {
        void* port;
        void* buffer;
        int32_t size;
        int32_t waitMs;
        int32_t endByte;
        int32_t expected;
    };
    // The end byte rows sit just outside the range: 256 is one more than a byte can hold, and -2
    // is one below the -1 that stands for no end byte.
    const Row rows[] = {
        {port.raw, buffer, 4, 10, -1, ZEMO_IO_NOT_OPEN},
        {nullptr, buffer, 4, 10, -1, ZEMO_IO_INVALID_HANDLE},
        {buffer, buffer, 4, 10, -1, ZEMO_IO_INVALID_HANDLE},  // not a port
        {port.raw, nullptr, 4, 10, -1, ZEMO_IO_INVALID_HANDLE},
        {port.raw, buffer, -1, 10, -1, ZEMO_IO_INVALID_HANDLE},
        {port.raw, buffer, 4, -1, -1, ZEMO_IO_INVALID_SETTING},
        {port.raw, buffer, 4, 600001, -1, ZEMO_IO_INVALID_SETTING},
        {port.raw, buffer, 4, 10, 256, ZEMO_IO_INVALID_SETTING},
        {port.raw, buffer, 4, 10, -2, ZEMO_IO_INVALID_SETTING},
    };
    for (const Row& row : rows) {
        // Set to a non-zero value before each row, so the 0 expected afterwards proves that a
        // refused call writes the count too.
        transferred = 7;
        EXPECT_EQ(zemo_io_read_until(row.port, row.buffer, row.size, row.waitMs, row.endByte, &transferred),
                  row.expected);
        EXPECT_EQ(transferred, 0);
    }
    EXPECT_EQ(zemo_io_read_until(port.raw, buffer, 4, 10, -1, nullptr), ZEMO_IO_INVALID_HANDLE);
}

}  // namespace
