// Parameter block read and write, in both request forms: "ZZZCR\n" / "ZZZCW " and the DC2
// bytes 12 62 / 12 63. A write request is followed by the 256 block bytes.
#include "printer_state.h"

#include <algorithm>

namespace virtualprinter {
namespace {

using std::string_view_literals::operator""sv;

constexpr std::string_view kReadRequests[] = {"ZZZCR\n"sv, "\x12\x62"sv};
constexpr std::string_view kWriteRequests[] = {"ZZZCW "sv, "\x12\x63"sv};

}  // namespace

Outcome HandleBlockRequest(PrinterState& state, Bytes bytes)
{
    bool waiting = false;
    for (std::string_view request : kReadRequests) {
        Outcome outcome = MatchLiteral(bytes, request, "block-read");
        if (outcome.match == Match::NeedMore) waiting = true;
        if (outcome.match != Match::Yes) continue;
        outcome.replies = true;
        outcome.reply.assign(state.block.begin(), state.block.end());
        if (state.faults.corruptBlockChecksum) outcome.reply[254] ^= 0x5A;
        return outcome;
    }
    for (std::string_view request : kWriteRequests) {
        Outcome outcome = MatchLiteral(bytes, request, "block-write");
        if (outcome.match == Match::NeedMore) waiting = true;
        if (outcome.match != Match::Yes) continue;
        // The block travels as a separate write: wait until all of it is here.
        if (bytes.size() < request.size() + kBlockSize) return Outcome::NeedMore();
        Block written{};
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(request.size()), kBlockSize,
                    written.begin());
        outcome.length = request.size() + kBlockSize;
        // A block with a wrong magic byte or checksum is refused; the stored one stays.
        if (BlockIsValid(written))
            state.StoreBlock(written);
        else
            outcome.kind = "block-write-rejected";
        return outcome;
    }
    return waiting ? Outcome::NeedMore() : Outcome::No();
}

}  // namespace virtualprinter
