// Downloads into the printer's storage: the start requests answered with "OK", the blocks of
// 1024 payload bytes with their acknowledgements, and the stored files that the capacity keys,
// the file lists, delete and print work on.
//
// Two block rules exist. A "download" of fonts or bitmaps pads with 0x00 and sums the header
// and the real payload; a "userfont_download" (font library) pads with 0xFF and sums the whole
// payload area. The printer checks the one its start request chose.
#include "printer_state.h"

#include <numeric>

namespace virtualprinter {

namespace {

constexpr size_t kPayload = 1024;
constexpr size_t kHeader = 10;
constexpr size_t kBlock = kPayload + 12;
constexpr size_t kAck = 12;
constexpr uint8_t kMagic[4] = {0xDD, 0xCC, 0xBB, 0xAA};

// Status words of an acknowledgement (low byte first on the wire).
enum BlockStatus : uint16_t {
    Accepted = 0,
    WrongChecksum = 1,
    WrongSequence = 2,
    StorageFull = 3,
    WrongPadding = 4,
    WrongLength = 5,
};

const std::string kUserFont = "userfont";

}  // namespace

struct Storage {
    std::map<std::pair<std::string, std::string>, std::vector<uint8_t>> files;  // (class, name)
    bool active = false;                                                        // a download has been started and not finished
    bool libraryRules = false;                                                  // 0xFF padding, checksum over the whole payload area
    std::pair<std::string, std::string> target;
    uint32_t next = 0;  // sequence number the next block must carry
};

namespace {

Storage& StorageOf(PrinterState& state)
{
    if (!state.storage) state.storage = std::make_shared<Storage>();
    return *state.storage;
}

// RAM holds the names sent with "R_", flash everything else (font libraries too).
bool InRam(const std::pair<std::string, std::string>& file)
{
    return file.first != kUserFont && file.second.rfind("R_", 0) == 0;
}

uint64_t Used(const Storage& storage, bool ram)
{
    uint64_t used = 0;
    for (const auto& [file, bytes] : storage.files)
        if (InRam(file) == ram) used += bytes.size();
    return used;
}

uint64_t Capacity(const PrinterState& state, bool ram)
{
    return ram ? state.profile.ramCapacity : state.profile.flashCapacity;
}

// The keys that report the storage: capacities and the lists "R:NAME,E:NAME".
void PublishStorage(PrinterState& state)
{
    const Storage& storage = StorageOf(state);
    for (const bool ram : {false, true}) {
        const uint64_t used = Used(storage, ram);
        const uint64_t capacity = Capacity(state, ram);
        const std::string suffix = ram ? "_ram" : "";
        state.keys["use_capacity" + suffix] = std::to_string(used);
        state.keys["remain_capacity" + suffix] = std::to_string(capacity > used ? capacity - used : 0);
    }
    for (const std::string kind : {"bitmaps", "fonts"}) {
        std::string list;
        for (const auto& [file, bytes] : storage.files) {
            if (file.first != kind) continue;
            const std::string& name = file.second;
            const bool prefixed = name.size() > 2 && name[1] == '_' && (name[0] == 'R' || name[0] == 'E');
            if (!list.empty()) list += ',';
            list += (InRam(file) ? "R:" : "E:") + (prefixed ? name.substr(2) : name);
        }
        state.keys[kind] = list;
    }
}

uint16_t Sum16(Bytes bytes)
{
    return static_cast<uint16_t>(std::accumulate(bytes.begin(), bytes.end(), 0u) & 0xFFFF);
}

// Takes the download fault when it is due at this point, clearing it.
bool Strikes(PrinterState& state, DownloadFault fault, uint32_t sequence)
{
    if (state.faults.download != fault || state.faults.downloadBlock != sequence) return false;
    state.faults.download = DownloadFault::None;
    return true;
}

uint16_t CheckBlock(PrinterState& state, Storage& storage, Bytes block, uint32_t sequence, size_t length)
{
    if (sequence != storage.next) return WrongSequence;
    if (length > kPayload) return WrongLength;
    const uint8_t padding = storage.libraryRules ? 0xFF : 0x00;
    for (size_t i = kHeader + length; i < kHeader + kPayload; ++i)
        if (block[i] != padding) return WrongPadding;
    const size_t covered = kHeader + (storage.libraryRules ? kPayload : length);
    const uint16_t stored = static_cast<uint16_t>(block[kHeader + kPayload] | (block[kHeader + kPayload + 1] << 8));
    if (Sum16(block.first(covered)) != stored) return WrongChecksum;
    const bool ram = InRam(storage.target);
    if (Used(storage, ram) + length > Capacity(state, ram)) return StorageFull;
    return Accepted;
}

}  // namespace

void InitStorage(PrinterState& state)
{
    PublishStorage(state);
    // Values a profile sets itself stand until the storage changes.
    for (const auto& [name, value] : state.profile.keys) state.keys[name] = value;
}

Outcome HandleDownloadBlock(PrinterState& state, Bytes bytes)
{
    if (!state.storage || !state.storage->active) return Outcome::No();
    const size_t common = std::min(bytes.size(), sizeof kMagic);
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(common), kMagic)) return Outcome::No();
    if (bytes.size() < kBlock) return Outcome::NeedMore();

    Storage& storage = *state.storage;
    const Bytes block = bytes.first(kBlock);
    const uint32_t sequence = static_cast<uint32_t>(block[4] | (block[5] << 8) | (block[6] << 16)) |
                              (static_cast<uint32_t>(block[7]) << 24);
    const size_t length = static_cast<size_t>(block[8] | (block[9] << 8));

    // A download that fails leaves nothing behind.
    const auto abandon = [&] {
        storage.files.erase(storage.target);
        storage.active = false;
        PublishStorage(state);
    };
    Outcome outcome = Outcome::Request(kBlock, "download-block");
    if (Strikes(state, DownloadFault::Drop, sequence)) {
        outcome.dropConnection = true;
        abandon();
        return outcome;
    }
    if (Strikes(state, DownloadFault::Silence, sequence)) {
        abandon();
        return outcome;
    }

    uint16_t status = CheckBlock(state, storage, block, sequence, length);
    if (Strikes(state, DownloadFault::Status, sequence)) status = StorageFull;
    if (status == Accepted) {
        auto& file = storage.files[storage.target];
        file.insert(file.end(), block.begin() + kHeader, block.begin() + static_cast<std::ptrdiff_t>(kHeader + length));
        ++storage.next;
        // A short block is the last one; a file of whole blocks ends with the next request.
        if (length < kPayload) storage.active = false;
        PublishStorage(state);
    } else {
        abandon();
    }

    std::vector<uint8_t> ack(block.begin(), block.begin() + 8);
    ack.push_back(static_cast<uint8_t>(status & 0xFF));
    ack.push_back(static_cast<uint8_t>(status >> 8));
    if (Strikes(state, DownloadFault::WrongEcho, sequence)) ack[4] ^= 0xFF;
    uint16_t sum = Sum16(ack);
    if (Strikes(state, DownloadFault::AckChecksum, sequence)) ++sum;
    ack.push_back(static_cast<uint8_t>(sum & 0xFF));
    ack.push_back(static_cast<uint8_t>(sum >> 8));
    outcome.replies = true;
    outcome.reply = std::move(ack);
    outcome.kind = status == Accepted ? "download-block" : "download-block-refused";
    return outcome;
}

bool HandleStorageDo(PrinterState& state, const std::vector<std::string>& arguments, Outcome& outcome)
{
    if (arguments.empty()) return false;
    Storage& storage = StorageOf(state);
    const std::string& operation = arguments[0];
    const auto text = [&](std::string reply, bool zeroEnded) {
        outcome.replies = true;
        outcome.reply.assign(reply.begin(), reply.end());
        if (zeroEnded) outcome.reply.push_back(0);
    };

    if (operation == "download" || operation == "userfont_download") {
        const bool library = operation == "userfont_download";
        if (arguments.size() < (library ? 2u : 3u)) return false;
        // Any start request ends a download left unfinished.
        storage.active = false;
        if (Strikes(state, DownloadFault::NoOk, 0)) return true;
        storage.target = library ? std::make_pair(kUserFont, arguments[1]) : std::make_pair(arguments[1], arguments[2]);
        storage.libraryRules = library;
        storage.files[storage.target].clear();
        storage.next = 0;
        storage.active = true;
        PublishStorage(state);
        outcome.kind = operation;
        text("OK", false);  // exactly two bytes: the blocks follow at once
        return true;
    }
    if ((operation == "delete" || operation == "print") && arguments.size() >= 3) {
        const auto found = storage.files.find({arguments[1], arguments[2]});
        const bool exists = found != storage.files.end();
        if (operation == "delete") {
            if (exists) storage.files.erase(found);
            PublishStorage(state);
            outcome.kind = exists ? "delete-stored" : "delete-missing";
            // The tool polls for this answer with text reads.
            text(exists ? "OK" : "ERR", true);
        } else {
            outcome.kind = exists ? "print-stored" : "print-missing";
        }
        return true;
    }
    return false;
}

std::map<std::string, std::vector<uint8_t>> StoredPictures(const PrinterState& state)
{
    std::map<std::string, std::vector<uint8_t>> pictures;
    if (!state.storage) return pictures;
    for (const auto& [file, bytes] : state.storage->files) {
        if (file.first != "bitmaps") continue;
        const std::string& name = file.second;
        const bool prefixed = name.size() > 2 && name[1] == '_' && (name[0] == 'R' || name[0] == 'E');
        if (prefixed) pictures.emplace(name.substr(2), bytes);
        pictures[name] = bytes;
    }
    return pictures;
}

std::optional<std::vector<uint8_t>> VirtualPrinter::storedFile(const std::string& kind, const std::string& name) const
{
    std::lock_guard lock(mutex_);
    if (!state_->storage) return std::nullopt;
    const auto found = state_->storage->files.find({kind, name});
    if (found == state_->storage->files.end()) return std::nullopt;
    return found->second;
}

void VirtualPrinter::putStoredFile(const std::string& kind, const std::string& name, std::vector<uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    StorageOf(*state_).files[{kind, name}] = std::move(bytes);
    PublishStorage(*state_);
}

}  // namespace virtualprinter
