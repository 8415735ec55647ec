// Updating the printer itself, in two ways.
//
// Firmware packets: 1D 75 55 AA puts the printer into its update mode; getval "pack_length"
// reports how long a packet may be; each packet is the line do "ota" followed by offset,
// length and CRC (32-bit little-endian each) and the data, answered with 8 bytes 1B 1C 26,
// the offset and a status. The image is applied once it ends in the trailer that
// MakeFirmwareImage writes.
//
// Update packages: do "dfu" puts the printer into its package mode. Each entry's 76-byte
// header is answered with one status byte, its data follows raw, and after the last entry the
// printer answers one final status byte and applies the package.
//
// A printer whose update failed stays in its update mode and waits for a new start.
#include "printer_state.h"

#include <algorithm>
#include <cstring>

namespace virtualprinter {

namespace {

using std::string_view_literals::operator""sv;

constexpr std::string_view kUpdateModeRequest = "\x1D\x75\x55\xAA"sv;
constexpr std::string_view kKeyPrefix = "\x1B\x1C& V1 "sv;
constexpr std::string_view kOtaLine = "\x1B\x1C& V1 do \"ota\"\r\n"sv;
constexpr std::string_view kDfuLine = "\x1B\x1C& V1 do \"dfu\"\r\n"sv;
constexpr size_t kPacketHeader = 12;  // offset, length, CRC
constexpr size_t kAckSize = 8;
constexpr std::string_view kTrailerMagic = "VPFW"sv;
constexpr size_t kTrailerSize = 16;

// Answers of a firmware packet.
enum PacketStatus : uint8_t {
    PacketAccepted = 0,
    PacketWrongCrc = 1,
    PacketWrongOffset = 2,
    PacketWrongLength = 3,
};

// Answers of a package header and of the whole package (the tool names each one).
enum PackageStatus : uint8_t {
    PackageAccepted = 0,
    PackageUnknownType = 1,
    PackageBadHeader = 2,
    PackageBadCrc = 3,
    PackageNoStorage = 4,
    PackageStorageCheck = 5,
    PackageBadName = 6,
};

// Entry types the printer knows: firmware, fonts, resources.
constexpr uint32_t kKnownTypes[] = {1, 2, 3};
constexpr uint32_t kFirmwareType = 1;

enum class Mode { None,
                  Firmware,
                  Package };

uint32_t Get32(Bytes bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

void Put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t Crc32Zero(Bytes bytes)
{
    static const auto table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
        return entries;
    }();
    uint32_t crc = 0;
    for (uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// A text field of a header: up to its first byte of 0x20 or less.
std::string HeaderText(Bytes field)
{
    std::string text;
    for (uint8_t byte : field) {
        if (byte <= 0x20) break;
        text += static_cast<char>(byte);
    }
    return text;
}

bool ParseDotted(const std::string& text, std::vector<uint8_t>& version)
{
    std::vector<uint8_t> parts;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return false;
        const int value = std::stoi(part);
        if (value > 255) return false;
        parts.push_back(static_cast<uint8_t>(value));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (parts.size() < 3 || parts.size() > 4) return false;
    version = std::move(parts);
    return true;
}

std::string DottedText(const std::vector<uint8_t>& version)
{
    std::string text;
    for (size_t i = 0; i < version.size(); ++i) text += (i ? "." : "") + std::to_string(version[i]);
    return text;
}

}  // namespace

struct UpdateState {
    Mode mode = Mode::None;
    // Firmware: the image so far.
    std::vector<uint8_t> image;
    // Package: the entry being received.
    bool expectHeader = true;
    uint32_t entriesExpected = 0;
    uint32_t entryIndex = 0;  // headers taken so far
    PackageEntry entry;
    uint32_t entrySize = 0;
    std::vector<PackageEntry> received;
    bool crcFault = false;                                // the package's final status reports a wrong CRC
    std::map<std::string, std::vector<uint8_t>> entries;  // last package applied
    int completed = 0;
};

namespace {

UpdateState& UpdateOf(PrinterState& state)
{
    if (!state.update) state.update = std::make_shared<UpdateState>();
    return *state.update;
}

// Takes the update fault when it is due at this step, clearing it.
bool Strikes(PrinterState& state, UpdateFault fault, uint32_t step, bool last)
{
    if (state.faults.update != fault) return false;
    if (state.faults.updateAt != step && !(last && state.faults.updateAt == kUpdateAtLast)) return false;
    state.faults.update = UpdateFault::None;
    return true;
}

void ReportVersion(PrinterState& state, const std::vector<uint8_t>& version)
{
    std::vector<uint8_t> reported = version;
    // The version request answers as many bytes as the profile's printer does.
    reported.resize(std::max<size_t>(state.profile.version.size(), 3), 0);
    state.profile.version = reported;
    state.keys["version"] = DottedText(reported);
}

// The image is complete when it ends in a trailer that describes the bytes before it.
bool ImageComplete(const std::vector<uint8_t>& image, std::vector<uint8_t>& version)
{
    if (image.size() < kTrailerSize) return false;
    const Bytes trailer(image.data() + image.size() - kTrailerSize, kTrailerSize);
    if (std::memcmp(trailer.data(), kTrailerMagic.data(), kTrailerMagic.size()) != 0) return false;
    const size_t body = image.size() - kTrailerSize;
    if (Get32(trailer, 8) != body) return false;
    if (Get32(trailer, 12) != Crc32Zero(Bytes(image.data(), body))) return false;
    version.assign(trailer.begin() + 4, trailer.begin() + 8);
    return true;
}

std::vector<uint8_t> PacketAck(uint32_t offset, uint8_t status)
{
    std::vector<uint8_t> ack = {0x1B, 0x1C, 0x26};
    Put32(ack, offset);
    ack.push_back(status);
    return ack;
}

Outcome HandleFirmwarePacket(PrinterState& state, UpdateState& update, Bytes bytes)
{
    const size_t header = kOtaLine.size() + kPacketHeader;
    if (bytes.size() < header) return Outcome::NeedMore();
    const uint32_t offset = Get32(bytes, kOtaLine.size());
    const uint32_t length = Get32(bytes, kOtaLine.size() + 4);
    const uint32_t crc = Get32(bytes, kOtaLine.size() + 8);
    const uint32_t index = state.profile.packLength ? offset / state.profile.packLength : 0;
    // A length the printer never allowed is not waited for: only the header is taken.
    if (length > state.profile.packLength) {
        Outcome outcome = Outcome::Answer(header, "firmware-packet-refused", PacketAck(offset, PacketWrongLength));
        return outcome;
    }
    if (bytes.size() < header + length) return Outcome::NeedMore();
    const Bytes payload = bytes.subspan(header, length);

    Outcome outcome = Outcome::Request(header + length, "firmware-packet");
    std::vector<uint8_t> candidate;
    uint8_t status = PacketAccepted;
    if (offset != update.image.size())
        status = PacketWrongOffset;
    else if (crc != Crc32Zero(payload))
        status = PacketWrongCrc;
    std::vector<uint8_t> version;
    bool complete = false;
    if (status == PacketAccepted) {
        candidate = update.image;
        candidate.insert(candidate.end(), payload.begin(), payload.end());
        complete = ImageComplete(candidate, version);
    }
    if (Strikes(state, UpdateFault::Drop, index, complete)) {
        outcome.dropConnection = true;
        return outcome;
    }
    if (Strikes(state, UpdateFault::Silence, index, complete)) return outcome;
    if (Strikes(state, UpdateFault::WrongCrc, index, complete)) status = PacketWrongCrc;
    if (Strikes(state, UpdateFault::Status, index, complete)) status = state.faults.updateStatus;
    // Written back after the fault checks: a fault clears itself in state.faults.
    if (status == PacketAccepted) {
        update.image = std::move(candidate);
        if (complete) {
            ReportVersion(state, version);
            update.mode = Mode::None;
            update.image.clear();
            ++update.completed;
            outcome.kind = "firmware-packet-last";
        }
    } else {
        outcome.kind = "firmware-packet-refused";
    }
    outcome.replies = true;
    outcome.reply = PacketAck(offset, status);
    return outcome;
}

uint8_t CheckHeader(const PrinterState& state, const UpdateState& update, Bytes header)
{
    const uint32_t entries = Get32(header, 0);
    if (entries == 0 || (update.entryIndex > 0 && entries != update.entriesExpected) || update.entryIndex >= entries)
        return PackageBadHeader;
    if (std::find(std::begin(kKnownTypes), std::end(kKnownTypes), Get32(header, 8)) == std::end(kKnownTypes))
        return PackageUnknownType;
    if (HeaderText(header.subspan(12, 32)).empty()) return PackageBadName;
    uint64_t used = 0;
    for (const PackageEntry& entry : update.received) used += entry.data.size();
    if (used + Get32(header, 4) > state.profile.flashCapacity) return PackageNoStorage;
    return PackageAccepted;
}

void ApplyPackage(PrinterState& state, UpdateState& update)
{
    update.entries.clear();
    std::vector<uint8_t> version;
    for (const PackageEntry& entry : update.received) {
        update.entries[entry.name] = entry.data;
        if (version.empty() || entry.type == kFirmwareType) ParseDotted(entry.version, version);
    }
    if (!version.empty()) ReportVersion(state, version);
    ++update.completed;
}

// The final answer once the last entry's data is in.
void FinishPackage(PrinterState& state, UpdateState& update, Outcome& outcome)
{
    const uint32_t last = update.entryIndex - 1;
    update.mode = Mode::None;
    if (Strikes(state, UpdateFault::Drop, last, true)) {
        outcome.dropConnection = true;
        return;
    }
    if (Strikes(state, UpdateFault::Silence, last, true)) return;
    uint8_t status = update.crcFault ? PackageBadCrc : PackageAccepted;
    if (Strikes(state, UpdateFault::WrongCrc, last, true)) status = PackageBadCrc;
    if (Strikes(state, UpdateFault::Status, last, true)) status = state.faults.updateStatus;
    if (status == PackageAccepted) {
        ApplyPackage(state, update);
        outcome.kind = "package-done";
    } else {
        // Nothing is applied; the printer waits for the package again.
        update.mode = Mode::Package;
        update.expectHeader = true;
        update.entryIndex = 0;
        update.received.clear();
        outcome.kind = "package-failed";
    }
    outcome.replies = true;
    outcome.reply = {status};
}

Outcome HandlePackageHeader(PrinterState& state, UpdateState& update, Bytes bytes)
{
    // A key request in the stream is a request, not a header.
    if (MatchLiteral(bytes, kKeyPrefix, "").match != Match::No) return Outcome::No();
    if (bytes.size() < kPackageHeaderSize) return Outcome::NeedMore();
    const Bytes header = bytes.first(kPackageHeaderSize);
    const uint32_t index = update.entryIndex;
    Outcome outcome = Outcome::Request(kPackageHeaderSize, "package-header");
    const uint8_t checked = CheckHeader(state, update, header);
    const bool lastHeader = checked == PackageAccepted && index + 1 == Get32(header, 0);
    if (Strikes(state, UpdateFault::Drop, index, false)) {
        outcome.dropConnection = true;
        return outcome;
    }
    if (Strikes(state, UpdateFault::Silence, index, false)) return outcome;
    uint8_t status = checked;
    if (Strikes(state, UpdateFault::Status, index, false)) status = state.faults.updateStatus;
    if (Strikes(state, UpdateFault::WrongCrc, index, false)) update.crcFault = true;
    outcome.replies = true;
    outcome.reply = {status};
    if (status != PackageAccepted) {
        // The printer stops taking this package and waits, still in its update mode, for a
        // new start.
        update.expectHeader = true;
        update.entryIndex = 0;
        update.received.clear();
        outcome.kind = "package-header-refused";
        return outcome;
    }
    update.entriesExpected = Get32(header, 0);
    update.entryIndex = index + 1;
    update.entry = PackageEntry{Get32(header, 8), HeaderText(header.subspan(12, 32)), HeaderText(header.subspan(44, 32)), {}};
    update.entrySize = Get32(header, 4);
    update.expectHeader = false;
    if (update.entrySize == 0) {
        update.received.push_back(std::move(update.entry));
        update.expectHeader = true;
        if (lastHeader) {
            // The header's status goes first, then the package's.
            Outcome finished = outcome;
            FinishPackage(state, update, finished);
            if (finished.replies) outcome.reply.insert(outcome.reply.end(), finished.reply.begin(), finished.reply.end());
            outcome.dropConnection = finished.dropConnection;
        }
    }
    return outcome;
}

Outcome HandlePackageData(PrinterState& state, UpdateState& update, Bytes bytes)
{
    const size_t wanted = update.entrySize - update.entry.data.size();
    const size_t taken = std::min(wanted, bytes.size());
    update.entry.data.insert(update.entry.data.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    Outcome outcome = Outcome::Request(taken, "package-data");
    if (update.entry.data.size() < update.entrySize) {
        outcome.counts = false;
        return outcome;
    }
    update.received.push_back(std::move(update.entry));
    update.entry = {};
    update.expectHeader = true;
    if (update.entryIndex == update.entriesExpected) FinishPackage(state, update, outcome);
    return outcome;
}

void Enter(UpdateState& update, Mode mode)
{
    update.mode = mode;
    update.image.clear();
    update.expectHeader = true;
    update.entriesExpected = 0;
    update.entryIndex = 0;
    update.entry = {};
    update.entrySize = 0;
    update.received.clear();
    update.crcFault = false;
}

}  // namespace

Outcome HandleUpdateRequest(PrinterState& state, Bytes bytes)
{
    const Outcome request = MatchLiteral(bytes, kUpdateModeRequest, "update-mode");
    if (request.match == Match::Yes) Enter(UpdateOf(state), Mode::Firmware);
    if (request.match != Match::No) return request;
    if (state.profile.keyProtocol) {
        const Outcome dfu = MatchLiteral(bytes, kDfuLine, "do-dfu");
        if (dfu.match == Match::Yes) Enter(UpdateOf(state), Mode::Package);
        if (dfu.match != Match::No) return dfu;
    }
    if (!state.update) return Outcome::No();
    UpdateState& update = *state.update;
    switch (update.mode) {
        case Mode::Firmware: {
            const Outcome line = MatchLiteral(bytes, kOtaLine, "");
            if (line.match != Match::Yes) return line;
            return HandleFirmwarePacket(state, update, bytes);
        }
        case Mode::Package:
            return update.expectHeader ? HandlePackageHeader(state, update, bytes) : HandlePackageData(state, update, bytes);
        case Mode::None:
            break;
    }
    return Outcome::No();
}

std::vector<uint8_t> MakeFirmwareImage(const std::vector<uint8_t>& body, const std::vector<uint8_t>& version)
{
    std::vector<uint8_t> image = body;
    image.insert(image.end(), kTrailerMagic.begin(), kTrailerMagic.end());
    for (size_t i = 0; i < 4; ++i) image.push_back(i < version.size() ? version[i] : 0);
    Put32(image, static_cast<uint32_t>(body.size()));
    Put32(image, Crc32Zero(body));
    return image;
}

std::vector<uint8_t> MakePackage(const std::vector<PackageEntry>& entries)
{
    std::vector<uint8_t> package;
    const auto text = [&](const std::string& value) {
        std::vector<uint8_t> field(32, 0);
        std::copy_n(value.begin(), std::min<size_t>(value.size(), 32), field.begin());
        package.insert(package.end(), field.begin(), field.end());
    };
    for (const PackageEntry& entry : entries) {
        Put32(package, static_cast<uint32_t>(entries.size()));
        Put32(package, static_cast<uint32_t>(entry.data.size()));
        Put32(package, entry.type);
        text(entry.name);
        text(entry.version);
        package.insert(package.end(), entry.data.begin(), entry.data.end());
    }
    return package;
}

std::string VirtualPrinter::updateMode() const
{
    std::lock_guard lock(mutex_);
    if (!state_->update) return "none";
    switch (state_->update->mode) {
        case Mode::Firmware:
            return "firmware";
        case Mode::Package:
            return "package";
        case Mode::None:
            break;
    }
    return "none";
}

std::optional<std::vector<uint8_t>> VirtualPrinter::packageEntry(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    if (!state_->update) return std::nullopt;
    const auto found = state_->update->entries.find(name);
    if (found == state_->update->entries.end()) return std::nullopt;
    return found->second;
}

int VirtualPrinter::updatesCompleted() const
{
    std::lock_guard lock(mutex_);
    return state_->update ? state_->update->completed : 0;
}

}  // namespace virtualprinter
