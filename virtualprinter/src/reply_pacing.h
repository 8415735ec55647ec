// When the pieces of a reply go out: after the reply delay, and with the piece size and gap of
// the printer's faults, one piece after another. Servers send each piece at its offset. On a
// paced link (LinkModel) the bytes also cross the line at its rate, both ways.
#ifndef VIRTUALPRINTER_REPLY_PACING_H
#define VIRTUALPRINTER_REPLY_PACING_H

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "virtual_printer.h"

namespace virtualprinter {

struct ReplyPiece {
    std::chrono::milliseconds offset;  // from the moment the request was taken
    std::vector<uint8_t> bytes;
    // And at least this long after the piece before has gone (stray bytes: their time counts
    // from the reply as it left, not as it was planned).
    std::chrono::milliseconds after{0};
};

// The reply as pieces: one at the delay when the reply is not cut, else pieces of
// faults.pieceBytes, the first at the delay and each later one faults.pieceGapMs after the one
// before. Empty for an empty reply.
std::vector<ReplyPiece> PaceReply(const Faults& faults, const std::vector<uint8_t>& reply);

// True when a reply would not go out whole at once.
bool RepliesArePaced(const Faults& faults);

// A stretch of a reply on a paced line and the moment its last byte has crossed it.
struct WireChunk {
    std::chrono::nanoseconds done;  // from the moment the request was taken
    std::vector<uint8_t> bytes;
};

// How many bytes a server hands over at once on a paced line: about a millisecond of it, so a
// reader sees bytes about when a UART would deliver them.
size_t WireChunkBytes(const LinkModel& link);

// The reply as it leaves the printer: the pieces of PaceReply, each starting at its offset
// plus the answer time (or when the line is free again), cut into chunks of WireChunkBytes,
// each due when its last byte is through. Without a baud rate each piece is one chunk, due at
// its offset plus the answer time.
std::vector<WireChunk> WireReply(const Faults& faults, const LinkModel& link,
                                 const std::vector<uint8_t>& reply);

// Lets the calling thread's sleeps end within microseconds of their time instead of the
// system's default 50 µs slack: a paced line sleeps a few times per request, and the slack of
// each sleep would add up to a delay no real line has.
void TightenTimerSlack();

// Sends the chunks one after the other through send(bytes), sleeping until each is due.
template <typename Send>
void SendPaced(const Faults& faults, const LinkModel& link, const std::vector<uint8_t>& reply,
               Send&& send)
{
    const auto start = std::chrono::steady_clock::now();
    for (const WireChunk& chunk : WireReply(faults, link, reply)) {
        std::this_thread::sleep_until(start + chunk.done);
        send(chunk.bytes);
    }
}

// Sends what the printer answered, one send after the other: replies with the pacing faults, a
// late reply its time after the send before it in place of the delay, stray bytes their time
// after the send before them and without the answer time. The printer is busy meanwhile, as a
// printer that handles one request at a time.
template <typename Send>
void SendAnswers(const Faults& faults, const LinkModel& link, const Answers& answers, Send&& send)
{
    for (const Outgoing& out : answers.sends) {
        Faults paced = faults;
        LinkModel line = link;
        if (out.kind == Outgoing::Kind::Late) paced.delayMs = out.ms;
        if (out.kind == Outgoing::Kind::Stray) {
            paced = Faults{};
            paced.delayMs = out.ms;
            line.answerMs = 0;
        }
        if (out.bytes.empty()) {
            // An empty late reply still keeps the printer busy for its time.
            if (out.kind != Outgoing::Kind::Reply)
                std::this_thread::sleep_for(std::chrono::milliseconds(paced.delayMs + line.answerMs));
            continue;
        }
        SendPaced(paced, line, out.bytes, send);
    }
}

// The same for a port without a line (the MEM peer): the pieces of every send with their
// offsets from the moment the bytes were taken; answerMs comes before each reply. A late send
// without bytes is an empty piece at its time.
std::vector<ReplyPiece> PaceAnswers(const Faults& faults, int answerMs, const Answers& answers);

// The receiving side of a paced line: bytes read from the transport are held until they would
// have crossed the line, so a request is complete when its last byte would be on a real one.
class InboundLine {
public:
    explicit InboundLine(const LinkModel& link) : link_(link) {}
    // At most this many bytes should be read at once (capacity when the line is not paced).
    size_t readLimit(size_t capacity) const;
    // Sleeps until `count` bytes just read are through. `queued`: they were waiting already
    // behind the bytes taken before, so they follow those on the line without a gap; otherwise
    // they start crossing now.
    void take(size_t count, bool queued);

private:
    LinkModel link_;
    std::chrono::steady_clock::time_point free_{};
};

}  // namespace virtualprinter

#endif
