/*
 * Simulates a printer at the receiving end of a byte stream: it picks requests out of the incoming
 * bytes, answers them and treats the rest as print data. Each session keeps its own unfinished
 * bytes, request count and dropped flag, while the sessions of one printer share a single state
 * behind one mutex. Bytes go through receiveOn, which offers them to the handler table, records
 * both directions in the transcript and applies the configured faults. A late or stray answer
 * holds the stream until the caller asks again, and receiveAll does that asking at once. A flush
 * turns waiting bytes into print data and ends the print job.
 */
#include "printer_state.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace virtualprinter {

// ---- block helpers ----

uint16_t BlockChecksum(const Block& block)
{
    uint16_t sum = 0;
    // The last two bytes are left out because they hold the sum itself.
    for (size_t i = 0; i < kBlockSize - 2; ++i) sum = static_cast<uint16_t>(sum + block[i]);
    return sum;
}

// Call this after the last change to the block: the sum covers the magic byte and the contents, so
// a later edit makes BlockIsValid fail. The low byte goes first, so a sum of 0x1234 is stored as
// 34 12.
void SealBlock(Block& block)
{
    const uint16_t sum = BlockChecksum(block);
    block[254] = static_cast<uint8_t>(sum & 0xFF);
    block[255] = static_cast<uint8_t>(sum >> 8);
}

bool BlockIsValid(const Block& block)
{
    const uint16_t sum = BlockChecksum(block);
    return block[0] == kBlockMagic && block[254] == (sum & 0xFF) && block[255] == (sum >> 8);
}

Block DefaultBlock()
{
    Block block{};
    // The magic must be in place before sealing, since it is part of the sum; with all other bytes
    // zero it is the whole sum.
    block[0] = kBlockMagic;
    SealBlock(block);
    return block;
}

Profile::Profile()
{
    status[18] = 0x02;  // standing by
}

// ---- literal matching shared by the handlers ----

Outcome MatchLiteral(Bytes bytes, std::string_view literal, std::string kind)
{
    // Comparing just the shared length tells a wrong start from an unfinished one. For a five-byte
    // literal, three matching bytes give NeedMore, while a difference within those three gives No
    // at once. Bytes beyond the literal are left for the next request.
    const size_t common = std::min(bytes.size(), literal.size());
    if (std::memcmp(bytes.data(), literal.data(), common) != 0) return Outcome::No();
    if (common < literal.size()) return Outcome::NeedMore();
    return Outcome::Request(literal.size(), std::move(kind));
}

// Unlike MatchLiteral, input shorter than the literal is simply false, so a caller can't tell a
// partial match from a mismatch.
bool StartsWith(Bytes bytes, std::string_view literal)
{
    return bytes.size() >= literal.size() &&
           std::memcmp(bytes.data(), literal.data(), literal.size()) == 0;
}

// ---- the handler table ----

namespace {
// Order matters only where one request's bytes are a prefix of another's; none are today.
// Download blocks, firmware packets and update packages go here as further entries.
constexpr HandlerEntry kHandlers[] = {
    {"update", HandleUpdateRequest},
    {"fixed-command", HandleFixedCommand},
    {"block", HandleBlockRequest},
    {"key", HandleKeyRequest},
    {"download-block", HandleDownloadBlock},
};

std::string Upper(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 0x7F can be.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string VersionText(const std::vector<uint8_t>& version)
{
    std::string text;
    for (size_t i = 0; i < version.size(); ++i) {
        if (i) text += '.';
        text += std::to_string(version[i]);
    }
    return text;
}

// TSPL and the catch-all "any" both end up as "tsc".
std::string PplWord(const std::string& language)
{
    if (language == "ZPL") return "zpl";
    if (language == "EPL") return "epl";
    if (language == "ESC") return "esc";
    if (language == "CPCL") return "cpcl";
    return "tsc";
}

// Settings a key-protocol printer reports before anyone has set them.
constexpr std::pair<const char*, const char*> kDefaultKeys[] = {
    {"density", "8"},
    {"heat_adj", "0"},
    {"speed", "4"},
    {"tear_off", "0"},
    {"media_sensor", "gap"},
    {"print_mode", "tear"},
    {"media_power_up", "none"},
    {"reprint_after_error", "on"},
    {"eth_dhcp", "off"},
    {"sw_ribbon", "off"},
    {"platenin_locat", "off"},
    {"platenin_enter_pause", "off"},
    {"sensor_select", "transmissive"},
    {"code_page", "1252"},
    {"com_baud", "9600"},
    {"com_wordlength", "8"},
    {"com_parity", "none"},
    {"com_stopbits", "1"},
    {"eth_ip", "192.168.1.100"},
    {"eth_mask", "255.255.255.0"},
    {"eth_gateway", "192.168.1.1"},
    {"bt_mac", "00:11:22:33:44:55"},
    {"bt_name", "VirtualBT"},
    {"bt_pwd", "0000"},
    {"factory_produce_time", "20250616"},
    {"fonts", ""},
    {"bitmaps", ""},
    {"use_capacity", "0"},
    {"remain_capacity", "4096000"},
    {"use_capacity_ram", "0"},
    {"remain_capacity_ram", "1024000"},
};

struct NumberedDefault {
    uint16_t number;
    std::vector<uint8_t> value;
};

std::vector<NumberedDefault> DefaultNumberedKeys()
{
    std::vector<uint8_t> btName(12, 0);
    const char name[] = "VirtualBT";
    // The terminating zero is left out of the copy: nine letters are written and the last three of
    // the twelve bytes stay zero as padding.
    std::copy(name, name + sizeof(name) - 1, btName.begin());
    return {
        {104, btName},
        {105, {'0', '0', '0', '0'}},
        {108, {1}},
        {202, {4}},
        {203, {8}},
        {206, {0}},
        {208, {0, 0}},
        {209, {1}},
        {404, {2}},
        {405, {1}},
        {414, {2}},
    };
}

// Gives two digits per byte with single spaces between, so the bytes 27 and 64 become "1B 40".
// Empty input gives an empty string.
std::string HexLine(Bytes bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

bool ReadBlockFile(const std::string& path, Block& block)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Reading into a local block means a missing or short file leaves the caller's block
    // untouched. Bytes past the block size are ignored.
    Block read{};
    in.read(reinterpret_cast<char*>(read.data()), read.size());
    if (in.gcount() != static_cast<std::streamsize>(read.size())) return false;
    block = read;
    return true;
}
}  // namespace

// The span points at a static table, so it stays valid for the life of the program.
std::span<const HandlerEntry> RequestHandlers() { return kHandlers; }

// ---- state ----

PrinterState::PrinterState(Profile initial) : profile(std::move(initial))
{
    faults = profile.faults;
    language = Upper(profile.language);
    // An unknown or empty language becomes "any", which PplWord and ProtocolCode then treat like
    // TSPL.
    if (language != "TSPL" && language != "ESC" && language != "CPCL" && language != "ZPL" &&
        language != "EPL")
        language = "any";
    // The version is kept at three or four parts, so {1, 2} is reported as "1.2.0" and a fifth
    // part is cut off. This has to come before the "version" key is built from it.
    if (profile.version.size() < 3) profile.version.resize(3, 0);
    if (profile.version.size() > 4) profile.version.resize(4);

    block = profile.block;
    // The profile's own block stays in use when the file can't be read in full.
    if (!profile.blockFile.empty()) ReadBlockFile(profile.blockFile, block);

    // Later writes win: built-in defaults first, then values derived from the profile, then the
    // profile's explicit keys.
    for (const auto& [name, value] : kDefaultKeys) keys[name] = value;
    keys["ppl"] = PplWord(language);
    keys["version"] = VersionText(profile.version);
    keys["serial_no"] = profile.serialNumber;
    keys["dpi"] = std::to_string(profile.dpi);
    keys["mileage"] = std::to_string(profile.journey);
    for (const auto& [name, value] : profile.keys) keys[name] = value;
    // An explicit "ppl" key can override the language chosen above: a profile with language "ZPL"
    // and ppl "tsc" runs as TSPL. Words other than tsc, zpl and epl leave the language as it was.
    if (auto ppl = profile.keys.find("ppl"); ppl != profile.keys.end()) {
        const std::string word = Upper(ppl->second);
        language = word == "TSC" ? "TSPL" : (word == "ZPL" || word == "EPL") ? word
                                                                             : language;
    }

    for (auto& entry : DefaultNumberedKeys()) numberedKeys[entry.number] = entry.value;
    for (const auto& [number, value] : profile.numberedKeys) numberedKeys[number] = value;
    InitStorage(*this);
}

PrinterState::~PrinterState()
{
    if (transcriptFile) std::fclose(transcriptFile);
}

// Callers in this class hold the printer's mutex, which keeps the list and the file in the same
// order. The lateness is added to the kind in the file alone, as in "key+late200ms"; in the list
// it is a separate field.
void PrinterState::Record(TranscriptEntry::Direction direction, std::string kind, Bytes bytes, int lateMs)
{
    TranscriptEntry entry;
    entry.direction = direction;
    entry.kind = std::move(kind);
    entry.bytes.assign(bytes.begin(), bytes.end());
    entry.lateMs = lateMs;
    if (transcriptFile) {
        const std::string shown = lateMs > 0 ? entry.kind + "+late" + std::to_string(lateMs) + "ms" : entry.kind;
        std::fprintf(transcriptFile, "%s %s %s\n",
                     direction == TranscriptEntry::Direction::In ? "in" : "out",
                     shown.c_str(), HexLine(bytes).c_str());
        // Flushing after each line lets the file be followed while the printer runs.
        std::fflush(transcriptFile);
    }
    transcript.push_back(std::move(entry));
}

void PrinterState::StoreBlock(const Block& written)
{
    // Memory is updated first, so the new block is in force even when saving it fails.
    block = written;
    if (profile.blockFile.empty()) return;
    // Write beside and rename, so a crash never leaves half a block in the file.
    const std::string temporary = profile.blockFile + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(written.data()), written.size());
        if (!out) return;
    }
    std::error_code ignored;
    std::filesystem::rename(temporary, profile.blockFile, ignored);
}

uint8_t PrinterState::ProtocolCode() const
{
    if (language == "ESC") return 0;
    if (language == "CPCL") return 3;
    if (language == "ZPL") return 4;
    if (language == "EPL") return 5;
    return 1;
}

// ---- printer ----

VirtualPrinter::VirtualPrinter() : VirtualPrinter(Profile{}) {}

VirtualPrinter::VirtualPrinter(Profile profile)
    : state_(std::make_unique<PrinterState>(std::move(profile))),
      ownSession_(new Session(*this)) {}

VirtualPrinter::~VirtualPrinter() = default;

// Leftover bytes are recorded before the session goes. This works through the printer's mutex and
// state, so a session must be destroyed before its printer.
VirtualPrinter::Session::~Session() { flush(); }

// Joins the sends in order and drops their kinds and delays, for callers that don't model timing.
std::vector<uint8_t> Answers::bytes() const
{
    std::vector<uint8_t> all;
    for (const Outgoing& send : sends) all.insert(all.end(), send.bytes.begin(), send.bytes.end());
    return all;
}

std::vector<uint8_t> VirtualPrinter::Session::receive(const uint8_t* data, size_t size)
{
    return printer_.receiveAll(*this, data, size);
}

// Returns what can go out now. If the result is held, call again with no data once the delay has
// passed, and the remaining pending bytes are handled.
Answers VirtualPrinter::Session::take(const uint8_t* data, size_t size)
{
    return printer_.receiveOn(*this, data, size);
}

void VirtualPrinter::Session::flush() { printer_.flushSession(*this); }

std::unique_ptr<VirtualPrinter::Session> VirtualPrinter::openSession()
{
    return std::unique_ptr<Session>(new Session(*this));
}

std::vector<uint8_t> VirtualPrinter::receive(const uint8_t* data, size_t size)
{
    return receiveAll(*ownSession_, data, size);
}

std::vector<uint8_t> VirtualPrinter::receiveAll(Session& session, const uint8_t* data, size_t size)
{
    Answers answers = receiveOn(session, data, size);
    std::vector<uint8_t> all = answers.bytes();
    // Each round that ends held has consumed at least one request, so the pending bytes shrink and
    // the loop ends. The delays are not waited for.
    while (answers.held && !session.dropped_) {
        answers = receiveOn(session, nullptr, 0);
        const std::vector<uint8_t> more = answers.bytes();
        all.insert(all.end(), more.begin(), more.end());
    }
    return all;
}

void VirtualPrinter::resetStream()
{
    // flushSession takes the mutex itself, so it has to finish before the lock below is taken.
    flushSession(*ownSession_);
    std::lock_guard lock(mutex_);
    // Clearing both makes a dropped stream usable again and restarts the count that
    // dropAfterRequests is compared with. The printer-wide count of answers is kept.
    ownSession_->requests_ = 0;
    ownSession_->dropped_ = false;
}

void VirtualPrinter::flushSession(Session& session)
{
    std::lock_guard lock(mutex_);
    // No more bytes are expected, so even the unfinished start of a request is recorded as print
    // data.
    if (!session.pending_.empty()) {
        const std::string kind = PrintDataKind(state_->language, session.pending_);
        state_->Record(TranscriptEntry::Direction::In, kind, session.pending_);
        NotePrintRun(*state_, &session, kind, session.pending_);
        session.pending_.clear();
    }
    // The job is ended even when nothing was pending, since earlier calls may already have passed
    // on print data.
    EndPrintJob(*state_, &session);
}

Answers VirtualPrinter::receiveOn(Session& session, const uint8_t* data, size_t size)
{
    std::lock_guard lock(mutex_);
    PrinterState& state = *state_;
    const Faults& faults = state.faults;
    // A negative limit turns the fault off; zero drops the session on its first call, before any
    // byte is looked at.
    const auto droppedNow = [&] {
        return faults.dropAfterRequests >= 0 && session.requests_ >= faults.dropAfterRequests;
    };
    Answers answers;
    if (session.dropped_ || droppedNow()) {
        session.dropped_ = true;
        session.pending_.clear();
        return answers;
    }
    // A call without data is valid: it resumes with the bytes left behind by a held answer.
    if (data && size) session.pending_.insert(session.pending_.end(), data, data + size);

    // Replies at the usual time go out together; a late reply or stray bytes each go apart.
    const auto send = [&](Outgoing::Kind kind, const std::vector<uint8_t>& bytes, int ms) {
        if (kind == Outgoing::Kind::Reply && !answers.sends.empty() &&
            answers.sends.back().kind == Outgoing::Kind::Reply) {
            std::vector<uint8_t>& joined = answers.sends.back().bytes;
            joined.insert(joined.end(), bytes.begin(), bytes.end());
            return;
        }
        answers.sends.push_back({kind, bytes, ms});
    };
    const std::vector<uint8_t>& pending = session.pending_;
    size_t printStart = 0;  // start of the run of print data before `position`
    size_t position = 0;
    // Works on the bytes from printStart to position, so it must run before position moves past a
    // request. Otherwise the request's bytes would be recorded as print data too.
    const auto flushPrint = [&] {
        if (position > printStart) {
            const Bytes run(pending.data() + printStart, position - printStart);
            const std::string kind = PrintDataKind(state.language, run);
            state.Record(TranscriptEntry::Direction::In, kind, run);
            NotePrintRun(state, &session, kind, run);
        }
    };

    // Take two print bytes, a four-byte request and one more print byte. Position steps to 2, the
    // two bytes are recorded as a run, the request moves both position and printStart to 6, and
    // the last byte is recorded after the loop.
    while (position < pending.size()) {
        const Bytes rest(pending.data() + position, pending.size() - position);
        Outcome outcome;
        for (const HandlerEntry& entry : RequestHandlers()) {
            outcome = entry.handle(state, rest);
            // NeedMore also ends the search, so a handler that recognises a beginning keeps later
            // handlers from claiming the same bytes.
            if (outcome.match != Match::No) break;
        }
        // The unfinished request stays pending and is tried again from its first byte when more
        // data arrives.
        if (outcome.match == Match::NeedMore) break;
        // A match of length zero is treated as print data, because otherwise position would stand
        // still and the loop would not end.
        if (outcome.match == Match::No || outcome.length == 0) {
            ++position;  // print data
            continue;
        }
        const size_t length = std::min(outcome.length, rest.size());
        flushPrint();
        state.Record(TranscriptEntry::Direction::In, outcome.kind, rest.first(length));
        position += length;
        printStart = position;
        // Counting comes before the lateness check, so lateRequests numbers a session's counted
        // requests from 1.
        if (outcome.counts) ++session.requests_;
        // The answered count belongs to the printer, not the session: with answerFirst at 2, two
        // replies go out across all sessions and later requests get none. Their handlers have
        // still run and the requests are still recorded.
        const bool answering = faults.answerFirst < 0 || state.answered < faults.answerFirst;
        if (outcome.replies && !faults.silence && answering) {
            ++state.answered;
            std::vector<uint8_t>& reply = outcome.reply;
            // With a limit of 4, a ten-byte reply is cut to four bytes and a three-byte reply is
            // left whole. A negative limit turns this off.
            if (faults.shortReply >= 0 && reply.size() > static_cast<size_t>(faults.shortReply))
                reply.resize(static_cast<size_t>(faults.shortReply));
            int late = outcome.lateMs;
            if (outcome.counts && faults.lateMs > 0 && faults.lateRequests.contains(session.requests_))
                late = std::max(late, faults.lateMs);
            late = std::max(late, 0);
            state.Record(TranscriptEntry::Direction::Out, outcome.kind, reply, late);
            send(late > 0 ? Outgoing::Kind::Late : Outgoing::Kind::Reply, reply, late);
            if (!faults.stray.empty()) {
                state.Record(TranscriptEntry::Direction::Out, "stray", faults.stray);
                send(Outgoing::Kind::Stray, faults.stray, std::max(faults.strayAfterMs, 0));
            }
            // The printer is busy until these have gone: it takes the rest afterwards.
            answers.held = late > 0 || !faults.stray.empty();
        }
        // This check follows the reply, so the request that reaches the limit is still answered:
        // with a limit of 1, the first counted request gets its reply and then the session drops.
        // Bytes after it are discarded unrecorded, and clearing held stops receiveAll from asking
        // again.
        if (droppedNow() || outcome.dropConnection) {
            session.dropped_ = true;
            session.pending_.clear();
            answers.held = false;
            return answers;
        }
        if (answers.held) break;
    }
    flushPrint();
    // Only handled bytes are removed. Those after position are an unfinished request or data
    // waiting behind a held answer.
    session.pending_.erase(session.pending_.begin(),
                           session.pending_.begin() + static_cast<std::ptrdiff_t>(position));
    return answers;
}

Profile VirtualPrinter::profile() const
{
    std::lock_guard lock(mutex_);
    return state_->profile;
}

Block VirtualPrinter::parameterBlock() const
{
    std::lock_guard lock(mutex_);
    return state_->block;
}

// The block is stored as given, without sealing it, so the caller decides whether its checksum is
// valid.
void VirtualPrinter::setParameterBlock(const Block& block)
{
    std::lock_guard lock(mutex_);
    state_->StoreBlock(block);
}

std::optional<std::string> VirtualPrinter::key(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    auto found = state_->keys.find(name);
    if (found == state_->keys.end()) return std::nullopt;
    return found->second;
}

// Changes the map entry alone; setting "ppl" here leaves the language field as it is.
void VirtualPrinter::setKey(const std::string& name, const std::string& value)
{
    std::lock_guard lock(mutex_);
    state_->keys[name] = value;
}

std::map<std::string, std::string> VirtualPrinter::keys() const
{
    std::lock_guard lock(mutex_);
    return state_->keys;
}

std::optional<std::vector<uint8_t>> VirtualPrinter::numberedKey(uint16_t number) const
{
    std::lock_guard lock(mutex_);
    auto found = state_->numberedKeys.find(number);
    if (found == state_->numberedKeys.end()) return std::nullopt;
    return found->second;
}

int VirtualPrinter::restartCount() const
{
    std::lock_guard lock(mutex_);
    return state_->restarts;
}

std::string VirtualPrinter::language() const
{
    std::lock_guard lock(mutex_);
    return state_->language;
}

Faults VirtualPrinter::faults() const
{
    std::lock_guard lock(mutex_);
    return state_->faults;
}

LinkModel VirtualPrinter::link() const
{
    std::lock_guard lock(mutex_);
    return state_->profile.link;
}

void VirtualPrinter::setFaults(const Faults& faults)
{
    std::lock_guard lock(mutex_);
    state_->faults = faults;
    // Restarting the count makes answerFirst apply from this moment. Each session keeps its own
    // request count and stays dropped if it was.
    state_->answered = 0;
}

std::vector<TranscriptEntry> VirtualPrinter::transcript() const
{
    std::lock_guard lock(mutex_);
    return state_->transcript;
}

// Empties the list in memory; lines already written to the transcript file stay there.
void VirtualPrinter::clearTranscript()
{
    std::lock_guard lock(mutex_);
    state_->transcript.clear();
}

bool VirtualPrinter::openTranscriptFile(const std::string& path)
{
    // The new file is opened before the old one is closed, so a failure leaves the current
    // transcript file in use. Append mode keeps earlier contents.
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) return false;
    std::lock_guard lock(mutex_);
    if (state_->transcriptFile) std::fclose(state_->transcriptFile);
    state_->transcriptFile = file;
    return true;
}

}  // namespace virtualprinter
