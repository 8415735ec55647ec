// The timing faults of slow, late and partly silent printers, on each of the three transports:
// a late reply arrives on the same connection after the tool has moved on, a printer that
// answers only its first requests stays silent after them, stray bytes follow a reply.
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

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace virtualprinter {
namespace {

using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

const std::string kPrefix = "\x1B\x1C& V1 "s;
std::string GetVal(const std::string& key) { return kPrefix + "getval \"" + key + "\"\r\n"; }
std::string SetVal(const std::string& key, const std::string& value)
{
    return kPrefix + "setval \"" + key + "\" \"" + value + "\"\r\n";
}

double MsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// One connection to the printer, as the tool's port sees it.
class Line {
public:
    virtual ~Line() = default;
    virtual void Write(const std::string& bytes) = 0;
    // What arrives until `wanted` bytes are there or `ms` have passed; *first gets the moment
    // the first byte was there.
    std::string Read(size_t wanted, int ms, Clock::time_point* first = nullptr)
    {
        std::string received;
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (received.size() < wanted && Clock::now() < deadline) {
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            const std::string part = ReadSome(std::max(left, 1));
            if (!part.empty() && received.empty() && first) *first = Clock::now();
            received += part;
        }
        return received;
    }

protected:
    virtual std::string ReadSome(int ms) = 0;
};

class FdLine : public Line {
public:
    explicit FdLine(int fd) : fd_(fd) {}
    ~FdLine() override { ::close(fd_); }
    void Write(const std::string& bytes) override
    {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

protected:
    std::string ReadSome(int ms) override
    {
        pollfd polled{fd_, POLLIN, 0};
        if (::poll(&polled, 1, ms) <= 0) return {};
        char buffer[512];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }

private:
    int fd_;
};

class MemLine : public Line {
public:
    explicit MemLine(const std::string& portString)
    {
        EXPECT_EQ(zemo_io_port_creator(&port_, portString.c_str()), ZEMO_IO_OK);
        EXPECT_EQ(object()->open(object()), ZEMO_IO_OK);
    }
    ~MemLine() override { zemo_io_port_destroy(port_); }
    void Write(const std::string& bytes) override
    {
        int32_t written = 0;
        ASSERT_EQ(object()->write(object(), bytes.data(), 0, static_cast<int32_t>(bytes.size()), &written), ZEMO_IO_OK);
    }

protected:
    std::string ReadSome(int ms) override
    {
        zemo_io_set_read_timeout(port_, std::min(ms, 50));
        char buffer[512];
        int32_t got = 0;
        if (object()->read(object(), buffer, 0, sizeof buffer, &got) != ZEMO_IO_OK) return {};
        return std::string(buffer, static_cast<size_t>(std::max(got, 0)));
    }

private:
    zemo_io_port* object() const { return static_cast<zemo_io_port*>(port_); }
    void* port_ = nullptr;
};

enum class Transport { Tcp,
                       Pty,
                       Mem };

class TimingFaults : public ::testing::TestWithParam<Transport> {
protected:
    VirtualPrinter printer;  // density 8, speed 4, version 1.0.0, probe answer 01
    std::unique_ptr<TcpServer> tcp;
    std::unique_ptr<PtyServer> pty;
    std::unique_ptr<MemPeer> mem;

    void SetUp() override
    {
        static std::atomic<int> names{0};
        switch (GetParam()) {
            case Transport::Tcp:
                tcp = std::make_unique<TcpServer>(printer);
                ASSERT_TRUE(tcp->Listen("127.0.0.1", 0));
                break;
            case Transport::Pty:
                pty = std::make_unique<PtyServer>(printer);
                ASSERT_TRUE(pty->Start());
                break;
            case Transport::Mem:
                mem = std::make_unique<MemPeer>(printer, "vp-timing-" + std::to_string(++names));
                ASSERT_TRUE(mem->registered());
                break;
        }
    }

    std::unique_ptr<Line> Open()
    {
        if (tcp) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(tcp->port());
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            return std::make_unique<FdLine>(fd);
        }
        if (pty) {
            const int fd = ::open(pty->devicePath().c_str(), O_RDWR | O_NOCTTY);
            EXPECT_GE(fd, 0);
            termios raw{};
            ::tcgetattr(fd, &raw);
            ::cfmakeraw(&raw);
            ::tcsetattr(fd, TCSANOW, &raw);
            return std::make_unique<FdLine>(fd);
        }
        return std::make_unique<MemLine>(mem->portString());
    }

    // The kinds of the transcript in order, "<in|out> <kind>", late replies with their time.
    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> kinds;
        for (const TranscriptEntry& entry : printer.transcript())
            kinds.push_back((entry.direction == TranscriptEntry::Direction::In ? "in "s : "out "s) + entry.kind +
                            (entry.lateMs ? " late " + std::to_string(entry.lateMs) : ""));
        return kinds;
    }
};

// A tool that gives up on a reply after 100 ms and asks the next question gets the late reply
// first: it is delayed, never dropped, and the next question is answered after it.
TEST_P(TimingFaults, LateReplyArrivesAfterItsTimeAheadOfTheNextAnswer)
{
    Faults faults;
    faults.lateMs = 250;
    faults.lateRequests = {2};
    faults.lateKeys["speed"] = 300;
    printer.setFaults(faults);
    auto line = Open();

    line->Write(GetVal("density"));  // request 1: at once
    EXPECT_EQ(line->Read(2, 2000), "8\0"s);

    struct Step {
        std::string late;      // the late request
        std::string next;      // sent once the tool gave up waiting
        std::string expected;  // both replies, the late one first
        int lateMs;
    };
    const Step steps[] = {
        {"ZZZGETVERSION\r\n", GetVal("density"),
         "\x01\x00\x00"s
         "8\0"s,
         250},                                               // requests 2 and 3
        {GetVal("speed"), "\x1B\x1B\x08", "4\0\x01"s, 300},  // requests 4 and 5
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.late);
        const auto asked = Clock::now();
        line->Write(step.late);
        EXPECT_EQ(line->Read(1, 100), "");  // not there when a quick printer's would be
        line->Write(step.next);
        Clock::time_point first{};
        EXPECT_EQ(line->Read(step.expected.size(), 3000, &first), step.expected);
        EXPECT_GE(MsBetween(asked, first), step.lateMs - 2);
    }
    const std::vector<std::string> expected = {
        "in getval", "out getval",
        "in version", "out version late 250", "in getval", "out getval",
        "in getval", "out getval late 300", "in probe", "out probe"};
    EXPECT_EQ(Kinds(), expected);
}

// Per run: the printer answers its first two questions, then takes every request (and acts on
// it) without a word, also on a new connection.
TEST_P(TimingFaults, AnswerFirstIsSilentFromTheNextQuestionOn)
{
    Faults faults;
    faults.answerFirst = 2;
    printer.setFaults(faults);
    {
        auto line = Open();
        line->Write("ZZZGETVERSION\r\n");
        EXPECT_EQ(line->Read(3, 2000), "\x01\x00\x00"s);
        line->Write(SetVal("speed", "6"));  // no reply: not counted
        line->Write(GetVal("speed"));
        EXPECT_EQ(line->Read(2, 2000), "6\0"s);
        line->Write(GetVal("density"));
        EXPECT_EQ(line->Read(1, 300), "");
        line->Write(SetVal("speed", "3"));
        line->Write("ZZZGETVERSION\r\n");
        EXPECT_EQ(line->Read(1, 300), "");
    }
    auto again = Open();
    again->Write(GetVal("speed"));
    EXPECT_EQ(again->Read(1, 300), "");
    EXPECT_EQ(printer.key("speed"), "3");
    const std::vector<std::string> expected = {
        "in version", "out version", "in setval", "in getval", "out getval",
        "in getval", "in setval", "in version", "in getval"};
    EXPECT_EQ(Kinds(), expected);
}

// Stray bytes come their time after each reply and before the next answer, so a tool that
// asks again at once and keeps what waits takes them for its answer.
TEST_P(TimingFaults, StrayBytesFollowEachReply)
{
    Faults faults;
    faults.stray = {0xAA, 0x55};
    faults.strayAfterMs = 150;
    printer.setFaults(faults);
    auto line = Open();

    line->Write(GetVal("density"));
    Clock::time_point replied{};
    EXPECT_EQ(line->Read(2, 2000, &replied), "8\0"s);
    line->Write(GetVal("speed"));
    Clock::time_point stray{};
    EXPECT_EQ(line->Read(4, 3000, &stray),
              "\xAA\x55"
              "4\0"s);
    EXPECT_GE(MsBetween(replied, stray), 150 - 2);
    // ... and after the last reply too, with nothing asked.
    const auto asked = Clock::now();
    EXPECT_EQ(line->Read(2, 3000), "\xAA\x55"s);
    EXPECT_GE(MsBetween(asked, Clock::now()), 100);
    const std::vector<std::string> expected = {
        "in getval", "out getval", "out stray", "in getval", "out getval", "out stray"};
    EXPECT_EQ(Kinds(), expected);
}

INSTANTIATE_TEST_SUITE_P(Transports, TimingFaults,
                         ::testing::Values(Transport::Tcp, Transport::Pty, Transport::Mem),
                         [](const auto& info) {
                             return std::string(info.param == Transport::Tcp   ? "tcp"
                                                : info.param == Transport::Pty ? "pty"
                                                                               : "mem");
                         });

}  // namespace
}  // namespace virtualprinter
