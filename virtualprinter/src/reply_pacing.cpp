#include "reply_pacing.h"

#include <algorithm>

namespace virtualprinter {

bool RepliesArePaced(const Faults& faults) { return faults.delayMs > 0 || faults.pieceBytes > 0; }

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

}  // namespace virtualprinter
