// The text key protocol (getval / setval / do lines) and the numbered byte frames
// (setkey / getkey), both behind the key request prefix 1B 1C "& V1 ".
#include "printer_state.h"

#include <algorithm>
#include <cctype>

namespace virtualprinter {
namespace {

using std::string_view_literals::operator""sv;

// Parses requests behind the key prefix and reads or changes the printer's keys. HandleKeyRequest
// checks the prefix, then the operation word, and hands the whole input to HandleFrame for setkey
// and getkey or to HandleLine for getval, setval and do. Both work out how many bytes the request
// takes up and report NeedMore while it is incomplete. Text keys and numbered keys live in
// separate maps of the state, and faults are applied last so that they override the normal reply.
constexpr std::string_view kPrefix = "\x1B\x1C& V1 "sv;
constexpr std::string_view kSetKey = "setkey\r\n"sv;
constexpr std::string_view kGetKey = "getkey\r\n"sv;
constexpr std::string_view kLineEnd = "\r\n"sv;
constexpr size_t kFrameHeader = 4;  // kind, key number (2, little-endian), length
// A text request longer than this without its line end is garbage, not a request to wait for.
constexpr size_t kMaxLine = 1024;

enum class Operation { GetVal,
                       SetVal,
                       Do };

struct OperationWord {
    // Includes the trailing blank, so the word matches only as a whole and the arguments begin
    // directly after it.
    std::string_view word;
    Operation operation;
    const char* kind;
};

constexpr OperationWord kOperations[] = {
    {"getval "sv, Operation::GetVal, "getval"},
    {"setval "sv, Operation::SetVal, "setval"},
    {"do "sv, Operation::Do, "do"},
};

// Splits the arguments of a request line: blanks separate, double quotes enclose.
std::vector<std::string> Tokens(std::string_view text)
{
    // For example, bt_name "My Printer" gives the two tokens bt_name and My Printer, while ""
    // gives an empty token. A quote inside an unquoted word is kept as an ordinary character.
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        if (text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            // A quote that is never closed encloses the rest of the text. The index then ends one
            // past the size, which the loop condition tolerates.
            const size_t end = close == std::string_view::npos ? text.size() : close;
            tokens.emplace_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            const size_t end = std::min(text.find(' ', i), text.size());
            tokens.emplace_back(text.substr(i, end - i));
            i = end;
        }
    }
    return tokens;
}

std::vector<uint8_t> RawKeyValue(const PrinterState& state, const std::string& name,
                                 bool& raw)
{
    // Tells the caller that the bytes are complete as they stand and must not get the closing zero
    // byte of a text reply.
    raw = true;
    if (name == "printer_status")
        return std::vector<uint8_t>(state.profile.status.begin(), state.profile.status.end());
    if (name == "pack_length") {
        const uint32_t n = state.profile.packLength;
        // Low byte first: a pack length of 300 (0x12C) goes out as 2C 01 00 00.
        return {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
    }
    raw = false;
    return {};
}

void SwitchLanguage(PrinterState& state, const std::string& word)
{
    std::string upper = word;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The key's word and the state's name differ here: tsc selects TSPL, while zpl and epl are
    // merely put in upper case. Other words leave the language as it is.
    if (upper == "TSC") state.language = "TSPL";
    if (upper == "ZPL" || upper == "EPL") state.language = upper;
}

Outcome HandleFrame(PrinterState& state, Bytes frame, bool write)
{
    // Serves getkey too, because both words are 8 bytes long. With the 7-byte prefix the frame
    // header starts at offset 15 and the value at 19.
    const size_t header = kPrefix.size() + kSetKey.size();
    if (frame.size() < header + kFrameHeader) return Outcome::NeedMore();
    // The bytes CA 00 give key number 202.
    const uint16_t number = static_cast<uint16_t>(frame[header + 1] | (frame[header + 2] << 8));
    const size_t length = frame[header + 3];
    const size_t valueStart = header + kFrameHeader;
    if (!write) {
        // A getkey frame ends with its header: the length byte states how many bytes are wanted
        // back, not how many follow.
        Outcome outcome = Outcome::Request(valueStart, "getkey");
        auto found = state.numberedKeys.find(number);
        if (found != state.numberedKeys.end()) {
            outcome.replies = true;
            outcome.reply = found->second;
            // Cuts or pads the stored value to the length asked for: a 2-byte value read with
            // length 4 gains two zero bytes.
            outcome.reply.resize(length, 0);
        }
        // Runs for keys that are not stored as well, so a fault can produce a reply where there
        // would be none.
        ApplyNumberedKeyFault(state, number, length, outcome);
        return outcome;
    }
    if (frame.size() < valueStart + length) return Outcome::NeedMore();
    const std::vector<uint8_t> value(
        frame.begin() + static_cast<std::ptrdiff_t>(valueStart),
        frame.begin() + static_cast<std::ptrdiff_t>(valueStart + length));
    // A refused value leaves the old one in place, and the frame is still consumed as a setkey
    // without a reply.
    if (AcceptNumberedKeyValue(number, value)) state.numberedKeys[number] = value;
    return Outcome::Request(valueStart + length, "setkey");
}

Outcome HandleLine(PrinterState& state, Bytes bytes, const OperationWord& operation)
{
    const size_t start = kPrefix.size() + operation.word.size();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const size_t end = text.find(kLineEnd, start);
    if (end == std::string_view::npos) {
        // Gives up only the prefix, not the text behind it, so that what follows can be examined
        // afresh.
        if (bytes.size() > kMaxLine) return Outcome::Request(kPrefix.size(), "key-malformed");
        return Outcome::NeedMore();
    }
    const std::vector<std::string> arguments = Tokens(text.substr(start, end - start));
    Outcome outcome = Outcome::Request(end + kLineEnd.size(), operation.kind);
    switch (operation.operation) {
        case Operation::GetVal: {
            outcome.replies = true;
            // A getval without a name looks up the empty name. A name with no stored value is
            // answered with just the closing zero byte.
            const std::string name = arguments.empty() ? std::string() : arguments[0];
            bool raw = false;
            outcome.reply = RawKeyValue(state, name, raw);
            if (!raw) {
                auto found = state.keys.find(name);
                if (found != state.keys.end()) {
                    const std::string reported = ReportedKeyValue(state, name, found->second);
                    outcome.reply.assign(reported.begin(), reported.end());
                }
                outcome.reply.push_back(0);  // text replies end with a zero byte
            }
            ApplyKeyFault(state, name, outcome);
            break;
        }
        case Operation::SetVal:
            if (std::string value = arguments.size() >= 2 ? arguments[1] : std::string();
                arguments.size() >= 2 && AcceptKeyValue(arguments[0], value)) {
                state.keys[arguments[0]] = value;
                if (arguments[0] == "ppl") SwitchLanguage(state, value);
            }
            break;
        case Operation::Do:
            // The request still goes on to HandleStorageDo after a restart.
            if (!arguments.empty() && arguments[0] == "reset_printer") Restart(state);
            // Stored-file requests are answered by the storage; others are only recorded.
            HandleStorageDo(state, arguments, outcome);
            break;
    }
    return outcome;
}

}  // namespace

Outcome HandleKeyRequest(PrinterState& state, Bytes bytes)
{
    if (!state.profile.keyProtocol) return Outcome::No();
    const Outcome prefix = MatchLiteral(bytes, kPrefix, "");
    if (prefix.match != Match::Yes) return prefix;
    const Bytes rest = bytes.subspan(kPrefix.size());

    bool waiting = false;
    const auto matches = [&](std::string_view word) {
        const Outcome outcome = MatchLiteral(rest, word, "");
        // Noted for the decision after all words are tried: "get" could become getkey or getval,
        // so it must not yet count as unknown.
        if (outcome.match == Match::NeedMore) waiting = true;
        return outcome.match == Match::Yes;
    };
    if (matches(kSetKey)) return HandleFrame(state, bytes, true);
    if (matches(kGetKey)) return HandleFrame(state, bytes, false);
    for (const OperationWord& operation : kOperations)
        if (matches(operation.word)) return HandleLine(state, bytes, operation);
    if (waiting) return Outcome::NeedMore();
    // An operation this printer does not know: skip its line, or just the prefix.
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    const size_t end = text.find(kLineEnd);
    // For "foo" and its line end, end is 3 and the request takes 7 + 3 + 2 = 12 bytes.
    if (end != std::string_view::npos && end < kMaxLine)
        return Outcome::Request(kPrefix.size() + end + kLineEnd.size(), "key-unknown");
    if (rest.size() < kMaxLine) return Outcome::NeedMore();
    return Outcome::Request(kPrefix.size(), "key-malformed");
}

}  // namespace virtualprinter
