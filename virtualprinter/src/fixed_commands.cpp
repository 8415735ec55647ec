// Fixed commands: the language probe, the "ZZZ" commands, our own TSPL commands and the byte
// commands of the main window's functions.
#include "printer_state.h"

namespace virtualprinter {
namespace {

using std::string_view_literals::operator""sv;

enum class Answer { None,
                    ProtocolCode,
                    Version,
                    Journey,
                    SerialNumber,
                    EscStatus };

struct FixedCommand {
    // A view that carries its own length, because the config-page rows contain zero bytes at which
    // a plain C string would end.
    std::string_view bytes;
    const char* kind;
    Answer answer;
};

// A table, not a chain of ifs: one row per command the firmware knows by its exact bytes.
constexpr FixedCommand kFixedCommands[] = {
    {"\x1B\x1B\x08"sv, "probe", Answer::ProtocolCode},
    {"ZZZGETVERSION\r\n"sv, "version", Answer::Version},
    {"ZZZGETJOURNEY\r\n"sv, "journey", Answer::Journey},
    {"ZZZGETSN\r\n"sv, "serial", Answer::SerialNumber},
    // ESC/POS real-time status (DLE EOT 1), answered by printers that speak ESC.
    {"\x10\x04\x01"sv, "esc-status", Answer::EscStatus},
    {"ZZZLEARN\r\n"sv, "zzz", Answer::None},
    {"ZZZDENSITYTST\r\n"sv, "zzz", Answer::None},
    {"ZZZDFUMODE\r\n"sv, "zzz", Answer::None},
    {"SELFTEST\r\n"sv, "selftest", Answer::None},
    {"\x1D\x28\x41\x02\x00\x00\x01"sv, "config-page", Answer::None},
    {"\x1D\x28\x41\x02\x00\x00\x02"sv, "config-page", Answer::None},
    {"\x1B\x1B\x04"sv, "module-test", Answer::None},
    {"\x12\x56"sv, "module-test", Answer::None},
    {"\x1B\x1B\x20"sv, "factory-reset", Answer::None},
    {"\x1B\x21\x52"sv, "factory-reset", Answer::None},
};

std::vector<uint8_t> AnswerFor(const PrinterState& state, Answer answer, bool& replies)
{
    replies = true;
    switch (answer) {
        case Answer::ProtocolCode:
            if (!state.profile.answersProbe) break;
            return {state.ProtocolCode()};
        case Answer::Version:
            return state.profile.version;
        case Answer::Journey: {
            const uint32_t n = state.profile.journey;
            return {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                    static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
        }
        case Answer::SerialNumber: {
            std::vector<uint8_t> reply(state.profile.serialNumber.begin(),
                                       state.profile.serialNumber.end());
            reply.push_back('\r');
            reply.push_back('\n');
            return reply;
        }
        case Answer::EscStatus:
            // Online, no error: bits 1 and 4 are always set in this status byte.
            if (state.profile.language != "ESC" && state.profile.language != "any") break;
            return {0x12};
        case Answer::None:
            break;
    }
    replies = false;
    return {};
}

}  // namespace

Outcome HandleFixedCommand(PrinterState& state, Bytes bytes)
{
    bool waiting = false;
    for (const FixedCommand& command : kFixedCommands) {
        Outcome outcome = MatchLiteral(bytes, command.bytes, command.kind);
        // Remembered instead of returned, since a later row may still match in full. ESC ESC
        // alone, for example, begins three rows, so no decision is possible until the third byte.
        if (outcome.match == Match::NeedMore) waiting = true;
        if (outcome.match != Match::Yes) continue;
        outcome.reply = AnswerFor(state, command.answer, outcome.replies);
        return outcome;
    }
    return waiting ? Outcome::NeedMore() : Outcome::No();
}

}  // namespace virtualprinter
