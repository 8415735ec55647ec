/*
 * Turns replies into schedules of timed pieces and holds received bytes back to the speed of a
 * serial line. PaceReply cuts one reply by the fault settings; WireReply adds the answer time and
 * the baud rate to that, while PaceAnswers strings several sends together for a port without a
 * line. These only compute times and leave the sleeping to their callers. InboundLine does sleep,
 * and remembers from one take to the next when the line becomes free.
 */
#include "reply_pacing.h"

#include <sys/prctl.h>

#include <algorithm>

namespace virtualprinter {

// The slack belongs to the calling thread, so a server calls this inside the thread that sleeps.
// The value is 1 ns because 0 would restore the default.
void TightenTimerSlack() { ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

bool RepliesArePaced(const Faults& faults) { return faults.delayMs > 0 || faults.pieceBytes > 0; }

// With a delay of 20 ms, pieces of 4 bytes and a gap of 5 ms, 10 bytes go out as 4 at 20 ms, 4 at
// 25 ms and 2 at 30 ms.
std::vector<ReplyPiece> PaceReply(const Faults& faults, const std::vector<uint8_t>& reply)
{
    std::vector<ReplyPiece> pieces;
    const size_t step = faults.pieceBytes > 0 ? static_cast<size_t>(faults.pieceBytes) : reply.size();
    std::chrono::milliseconds offset(std::max(faults.delayMs, 0));
    for (size_t at = 0; at < reply.size(); at += step) {
        const size_t length = std::min(step, reply.size() - at);
        const auto begin = reply.begin() + static_cast<std::ptrdiff_t>(at);
        pieces.push_back({offset, std::vector<uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(length))});
        offset += std::chrono::milliseconds(std::max(faults.pieceGapMs, 0));
    }
    return pieces;
}

std::vector<ReplyPiece> PaceAnswers(const Faults& faults, int answerMs, const Answers& answers)
{
    std::vector<ReplyPiece> pieces;
    std::chrono::milliseconds start(0);  // when the send before ended
    for (const Outgoing& out : answers.sends) {
        Faults paced = faults;
        paced.delayMs = std::max(faults.delayMs, 0) + std::max(answerMs, 0);
        if (out.kind == Outgoing::Kind::Late) paced.delayMs = out.ms + std::max(answerMs, 0);
        if (out.kind == Outgoing::Kind::Stray) {
            paced = Faults{};
            paced.delayMs = out.ms;
        }
        std::vector<ReplyPiece> own = PaceReply(paced, out.bytes);
        if (own.empty()) {
            // An empty reply takes no time at all, but an empty late send keeps a piece without
            // bytes, so that its wait still moves the sends behind it.
            if (out.kind == Outgoing::Kind::Reply) continue;
            own.push_back({std::chrono::milliseconds(paced.delayMs), {}});
        }
        if (out.kind == Outgoing::Kind::Stray) own.front().after = std::chrono::milliseconds(out.ms);
        for (ReplyPiece& piece : own) {
            piece.offset += start;
            pieces.push_back(std::move(piece));
        }
        // The next send counts from the last piece of this one: a reply at 20 ms followed by a
        // send 100 ms late goes out at 120 ms, plus the answer time.
        start = pieces.back().offset;
    }
    return pieces;
}

// 115200 baud gives 11 bytes. 9600 baud would round down to 0, and the loops that step by this
// size would never end, hence the minimum of 1.
size_t WireChunkBytes(const LinkModel& link)
{
    // Bytes per millisecond: baud / 10 bits / 1000.
    return link.paced() ? std::max<size_t>(1, static_cast<size_t>(link.baudRate) / 10000) : SIZE_MAX;
}

std::vector<WireChunk> WireReply(const Faults& faults, const LinkModel& link,
                                 const std::vector<uint8_t>& reply)
{
    std::vector<WireChunk> chunks;
    const std::chrono::nanoseconds answer = std::chrono::milliseconds(std::max(link.answerMs, 0));
    const size_t step = WireChunkBytes(link);
    std::chrono::nanoseconds lineFree{0};
    for (ReplyPiece& piece : PaceReply(faults, reply)) {
        const std::chrono::nanoseconds start = std::max<std::chrono::nanoseconds>(piece.offset + answer, lineFree);
        if (!link.paced()) {
            chunks.push_back({start, std::move(piece.bytes)});
            continue;
        }
        for (size_t at = 0; at < piece.bytes.size(); at += step) {
            const size_t length = std::min(step, piece.bytes.size() - at);
            const auto begin = piece.bytes.begin() + static_cast<std::ptrdiff_t>(at);
            // Each due time is measured from the start of the piece, not added to the chunk
            // before, so rounding does not pile up.
            chunks.push_back({start + std::chrono::nanoseconds(link.wireNanoseconds(at + length)),
                              std::vector<uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(length))});
        }
        lineFree = chunks.back().done;
    }
    return chunks;
}

size_t InboundLine::readLimit(size_t capacity) const
{
    return std::min(capacity, WireChunkBytes(link_));
}

void InboundLine::take(size_t count, bool queued)
{
    if (!link_.paced()) return;
    const auto now = std::chrono::steady_clock::now();
    // Bytes that queued behind the last ones follow them at once; a later oversleep of ours is
    // no gap on the line. A line that has been idle for a while starts now.
    const bool follows = queued && now - free_ < std::chrono::milliseconds(5);
    // If the line was free at 10.0 ms and the thread woke at 10.2, queued bytes still start at
    // 10.0. Others start now, but never before the line is free.
    const auto start = follows ? free_ : std::max(free_, now);
    free_ = start + std::chrono::nanoseconds(link_.wireNanoseconds(count));
    std::this_thread::sleep_until(free_);
}

}  // namespace virtualprinter
