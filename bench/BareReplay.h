// The bare form of an exchange, which the benches set the tool's time against: the requests the
// virtual printer took (from its transcript), written as it took them over the same stream, and
// each answer's bytes waited for, with nothing of the tool in between. What the emulated link
// and printer cost (their wake-ups, the pacing of a serial line) is in it; what the tool adds
// (its checks for stale input before each request, its reopens, its own handling) is not, so
// that shows in the ratio.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "virtual_printer.h"

namespace bench {

using Clock = std::chrono::steady_clock;
using Direction = virtualprinter::TranscriptEntry::Direction;

inline double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The bytes of the requests in a transcript (what the printer took).
inline size_t BytesTaken(const std::vector<virtualprinter::TranscriptEntry>& transcript)
{
    size_t count = 0;
    for (const auto& entry : transcript)
        if (entry.direction == Direction::In) count += entry.bytes.size();
    return count;
}

// Where the bare exchange goes: loopback TCP (tcpPort > 0) or a pseudo terminal (device) whose
// line runs at baud (0: unpaced).
struct StreamTarget {
    int tcpPort = 0;
    std::string device;
    int baud = 0;
};

inline int OpenStream(const StreamTarget& target)
{
    if (target.tcpPort > 0) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(target.tcpPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    const int fd = open(target.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (fd >= 0 && tcgetattr(fd, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(fd, TCSANOW, &settings);
    }
    return fd;
}

// Does the exchange of `transcript` bare on target and answers its time in ms, or a negative
// one when the printer answered otherwise. The exchange ends once its last answer is read, or,
// when it ends with a write, once the printer has taken every byte (and a serial line has
// carried them). lastAnswerNotBeforeMs: the exchange reads its last answer no sooner than this
// after its last request (a poll after a timer tick), so the bare form waits as long, while the
// printer prepares that answer.
inline double BareStreamReplayMs(virtualprinter::VirtualPrinter& printer,
                                 const std::vector<virtualprinter::TranscriptEntry>& transcript,
                                 const StreamTarget& target, double lastAnswerNotBeforeMs = 0)
{
    const size_t takenAtEnd = BytesTaken(printer.transcript()) + BytesTaken(transcript);
    size_t lastRequest = transcript.size();
    for (size_t i = transcript.size(); i-- > 0;)
        if (transcript[i].direction == Direction::In) {
            lastRequest = i;
            break;
        }
    const Clock::time_point start = Clock::now();
    const int fd = OpenStream(target);
    if (fd < 0) return -1;
    bool ok = true;
    std::vector<uint8_t> area(64 * 1024);
    // A serial line has carried what was written only after ten bit times a byte: an exchange
    // that ends with a write ends then (the next would otherwise meet these bytes on the line).
    Clock::time_point lineFree = start;
    Clock::time_point lastWritten = start;
    for (size_t i = 0; i < transcript.size() && ok;) {
        if (transcript[i].direction == Direction::In) {
            const std::vector<uint8_t>& bytes = transcript[i++].bytes;
            if (target.baud > 0)
                lineFree = std::max(lineFree, Clock::now()) +
                           std::chrono::nanoseconds(static_cast<int64_t>(bytes.size()) * 10'000'000'000 / target.baud);
            for (size_t sent = 0; sent < bytes.size() && ok;) {
                const ssize_t count = write(fd, bytes.data() + sent, bytes.size() - sent);
                ok = count > 0;
                if (ok) sent += static_cast<size_t>(count);
            }
            lastWritten = std::max(Clock::now(), lineFree);
            continue;
        }
        if (i > lastRequest && lastAnswerNotBeforeMs > 0)
            std::this_thread::sleep_until(lastWritten + std::chrono::microseconds(static_cast<int64_t>(lastAnswerNotBeforeMs * 1000)));
        size_t wanted = 0;
        for (; i < transcript.size() && transcript[i].direction == Direction::Out; ++i) wanted += transcript[i].bytes.size();
        for (size_t got = 0; got < wanted && ok;) {
            pollfd ready{fd, POLLIN, 0};
            ok = poll(&ready, 1, 10000) == 1;
            const ssize_t count = ok ? read(fd, area.data(), std::min(area.size(), wanted - got)) : -1;
            ok = count > 0;
            if (ok) got += static_cast<size_t>(count);
        }
    }
    if (ok) std::this_thread::sleep_until(lineFree);
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(10);
    while (ok && BytesTaken(printer.transcript()) < takenAtEnd && Clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // as the benches' own waits
    close(fd);
    const double ms = MsSince(start);
    return ok ? ms : -1;
}

}  // namespace bench
