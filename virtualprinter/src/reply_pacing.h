// When the pieces of a reply go out: after the reply delay, and with the piece size and gap of
// the printer's faults, one piece after another. Servers send each piece at its offset.
#ifndef VIRTUALPRINTER_REPLY_PACING_H
#define VIRTUALPRINTER_REPLY_PACING_H

#include <chrono>
#include <cstdint>
#include <vector>

#include "virtual_printer.h"

namespace virtualprinter {

struct ReplyPiece {
    std::chrono::milliseconds offset;  // from the moment the request was taken
    std::vector<uint8_t> bytes;
};

// The reply as pieces: one at the delay when the reply is not cut, else pieces of
// faults.pieceBytes, the first at the delay and each later one faults.pieceGapMs after the one
// before. Empty for an empty reply.
std::vector<ReplyPiece> PaceReply(const Faults& faults, const std::vector<uint8_t>& reply);

// True when a reply would not go out whole at once.
bool RepliesArePaced(const Faults& faults);

// Sends the pieces one after the other through send(bytes), sleeping until each is due.
template <typename Send>
void SendPaced(const Faults& faults, const std::vector<uint8_t>& reply, Send&& send)
{
    const auto start = std::chrono::steady_clock::now();
    for (const ReplyPiece& piece : PaceReply(faults, reply)) {
        std::this_thread::sleep_until(start + piece.offset);
        send(piece.bytes);
    }
}

}  // namespace virtualprinter

#endif
