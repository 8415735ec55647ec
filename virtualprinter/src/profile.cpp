// Profiles: a small key=value file that says what the virtual printer is.
#include "virtual_printer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>

namespace virtualprinter {
namespace {

// The backward search runs on reverse iterators, and base() turns its result into the position
// just past the last non-blank character. In a text of blanks alone, the forward search stops at
// the end and the backward one at the beginning, so begin < end fails and the result is empty.
std::string Trim(const std::string& text)
{
    // The parameter is unsigned because std::isspace is undefined for negative values, which a
    // plain char holds for bytes above 127 where char is signed.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), blank);
    auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return begin < end ? std::string(begin, end) : std::string();
}

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Succeeds only when the whole text is one number that fits the type, so "12x", "" and 300 for a
// uint8_t are refused. std::from_chars skips no blanks and takes no plus sign, so callers trim
// first. With "12x" the value is already 12 when false comes back, so a failed call may leave it
// changed.
template <typename Number>
bool ParseNumber(const std::string& text, Number& value, int base = 10)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // A prefix counts only in base 10: "0x1F" is read as 1F in base 16 and gives 31. A bare "0x"
    // is too short for this branch and fails below, because parsing stops at the x.
    if (base == 10 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        first += 2;
        base = 16;
    }
    auto [end, error] = std::from_chars(first, last, value, base);
    return error == std::errc() && end == last && first != last;
}

// An unknown word leaves the value as it was.
bool ParseBool(const std::string& text, bool& value)
{
    const std::string word = Lower(text);
    if (word == "yes" || word == "true" || word == "1" || word == "on")
        value = true;
    else if (word == "no" || word == "false" || word == "0" || word == "off")
        value = false;
    else
        return false;
    return true;
}

// Hexadecimal bytes, separated by blanks or not: "78 00 1A" or "78001A".
bool ParseHex(const std::string& text, std::vector<uint8_t>& bytes)
{
    std::string digits;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) digits += c;
    // Pairs are formed after the blanks are gone, so "7 8" is the single byte 0x78, while "123" is
    // refused. Empty text passes and gives no bytes; a caller that needs some must check for
    // itself.
    if (digits.size() % 2) return false;
    bytes.clear();
    for (size_t i = 0; i < digits.size(); i += 2) {
        uint8_t value = 0;
        if (!ParseNumber(digits.substr(i, 2), value, 16)) return false;
        bytes.push_back(value);
    }
    return true;
}

// Request numbers from 1, separated by commas or blanks: "2,5" or "2 5".
bool ParseNumberList(const std::string& text, std::set<int>& numbers)
{
    numbers.clear();
    std::string item;
    // Ends the item collected so far. An empty item counts as success, which lets "2, 5" through:
    // the comma takes 2, the blank after it finds nothing to take.
    const auto take = [&] {
        int number = 0;
        if (item.empty()) return true;
        if (!ParseNumber(item, number) || number < 1) return false;
        numbers.insert(number);
        item.clear();
        return true;
    };
    for (char c : text) {
        if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
            if (!take()) return false;
        } else {
            item += c;
        }
    }
    // The last number has no separator behind it, so it is taken here. Text with separators alone
    // is refused, as it names no request.
    return take() && !numbers.empty();
}

// ParseNumber for fields that must not be negative. A negative number is stored before it is
// refused, so the target must be one the caller throws away on failure.
template <typename Number>
bool ParseCount(const std::string& text, Number& value)
{
    return ParseNumber(text, value) && value >= 0;
}

// Accepts three or four parts of 0 to 255 each: "1.2.3" gives the bytes 1, 2, 3. An empty part, as
// in "1..3", fails in ParseNumber.
bool ParseVersion(const std::string& text, std::vector<uint8_t>& version)
{
    version.clear();
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        uint8_t part = 0;
        // At the last part dot is npos, and the huge length that results is cut by substr to the
        // end of the text.
        if (!ParseNumber(Trim(text.substr(start, dot - start)), part)) return false;
        version.push_back(part);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return version.size() == 3 || version.size() == 4;
}

bool Overlay(Block& block, size_t offset, const std::vector<uint8_t>& bytes)
{
    // The offset is checked first, so the subtraction behind it cannot wrap around. Comparing
    // offset plus size instead could overflow for a huge offset.
    if (offset > kBlockSize || bytes.size() > kBlockSize - offset) return false;
    std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

// Applies one setting, with name and value already trimmed. Settings take effect in the order they
// come: a repeated one replaces the earlier value, while block lines write over the bytes laid
// down so far. A false return can leave the profile half changed, so both callers pass a copy and
// drop it on failure.
bool ApplyLine(Profile& profile, const std::string& name, const std::string& value)
{
    const std::string key = Lower(name);
    std::vector<uint8_t> bytes;
    if (key == "type")
        profile.printerType = value;
    else if (key == "language") {
        const std::string upper = [&] {
            std::string text = value;
            for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return text;
        }();
        static const char* const kLanguages[] = {"TSPL", "ESC", "CPCL", "ZPL", "EPL", "ANY"};
        if (std::find(std::begin(kLanguages), std::end(kLanguages), upper) == std::end(kLanguages))
            return false;
        // Language names are stored in upper case, except "any", which is stored in lower case
        // however it was written.
        profile.language = upper == "ANY" ? "any" : upper;
    } else if (key == "key_protocol")
        return ParseBool(value, profile.keyProtocol);
    else if (key == "probe")
        return ParseBool(value, profile.answersProbe);
    else if (key == "version")
        return ParseVersion(value, profile.version);
    else if (key == "serial")
        profile.serialNumber = value;
    else if (key == "journey")
        return ParseNumber(value, profile.journey);
    else if (key == "dpi")
        return ParseNumber(value, profile.dpi);
    else if (key == "pack_length")
        return ParseNumber(value, profile.packLength);
    else if (key == "flash_capacity")
        return ParseNumber(value, profile.flashCapacity);
    else if (key == "ram_capacity")
        return ParseNumber(value, profile.ramCapacity);
    else if (key == "block_file")
        profile.blockFile = value;
    else if (key == "block")
        return ParseHex(value, bytes) && Overlay(profile.block, 0, bytes);
    else if (key.starts_with("block.")) {
        // The offset may be decimal or hexadecimal: "block.0x10" with the value "78 00" sets bytes
        // 16 and 17 of the block.
        size_t offset = 0;
        return ParseNumber(key.substr(6), offset) && ParseHex(value, bytes) &&
               Overlay(profile.block, offset, bytes);
    } else if (key.starts_with("key.") && key.size() > 4) {
        // The prefix is matched in lower case, but the rest is cut from the name as written, so
        // the case of a key survives. Lower keeps the length, so the same offset fits both
        // strings.
        profile.keys[name.substr(4)] = value;
    } else if (key.starts_with("numkey.")) {
        uint16_t number = 0;
        if (!ParseNumber(key.substr(7), number) || !ParseHex(value, bytes)) return false;
        profile.numberedKeys[number] = bytes;
    } else if (key == "status") {
        // The size must match exactly, since the copy below has no bound of its own and a shorter
        // value would leave old bytes at the end.
        if (!ParseHex(value, bytes) || bytes.size() != kStatusSize) return false;
        std::copy(bytes.begin(), bytes.end(), profile.status.begin());
    } else if (key == "bt_name_suffix") {
        return ParseBool(value, profile.btNameSuffix);
    } else if (key.starts_with("fault.key.") || key.starts_with("fault.numkey.")) {
        const std::string word = Lower(value);
        if (word != "silent" && word != "garbage" && word != "empty") return false;
        // Three words are left after the check above, so the last branch can only mean "garbage".
        const KeyFault fault = word == "silent"  ? KeyFault::Silent
                               : word == "empty" ? KeyFault::Empty
                                                 : KeyFault::Garbage;
        uint16_t number = 0;
        if (key.starts_with("fault.key.") && key.size() > 10)
            profile.faults.keyFaults[name.substr(10)] = fault;
        else if (key.starts_with("fault.numkey.") && ParseNumber(key.substr(13), number))
            profile.faults.numberedKeyFaults[number] = fault;
        else
            return false;
    } else if (key.starts_with("fault.late_key.") && key.size() > 15) {
        // Indexing the map creates the entry before the number is parsed. After a bad number that
        // entry goes away with the caller's copy.
        return ParseCount(value, profile.faults.lateKeys[name.substr(15)]);
    } else if (key.starts_with("fault.late_numkey.")) {
        uint16_t number = 0;
        return ParseNumber(key.substr(18), number) &&
               ParseCount(value, profile.faults.lateNumberedKeys[number]);
    } else if (key == "fault.late_ms")
        return ParseCount(value, profile.faults.lateMs);
    else if (key == "fault.late_requests")
        return ParseNumberList(value, profile.faults.lateRequests);
    else if (key == "fault.answer_first")
        return ParseCount(value, profile.faults.answerFirst);
    else if (key == "fault.stray")
        return ParseHex(value, profile.faults.stray) && !profile.faults.stray.empty();
    else if (key == "fault.stray_after_ms")
        return ParseCount(value, profile.faults.strayAfterMs);
    else if (key == "fault.silence")
        return ParseBool(value, profile.faults.silence);
    else if (key == "fault.short_reply")
        return ParseNumber(value, profile.faults.shortReply);
    else if (key == "fault.corrupt_checksum")
        return ParseBool(value, profile.faults.corruptBlockChecksum);
    else if (key == "fault.delay_ms")
        return ParseNumber(value, profile.faults.delayMs);
    else if (key == "fault.piece_bytes")
        return ParseNumber(value, profile.faults.pieceBytes);
    else if (key == "fault.piece_gap_ms")
        return ParseNumber(value, profile.faults.pieceGapMs);
    else if (key == "fault.drop_after")
        return ParseNumber(value, profile.faults.dropAfterRequests);
    else if (key == "link")
        return ParseLink(value, profile.link);
    else if (key == "answer_ms")
        return ParseNumber(value, profile.link.answerMs) && profile.link.answerMs >= 0;
    else if (key == "labels")
        profile.labelsFolder = value;
    else
        return false;
    return true;
}

}  // namespace

// Takes "none" or "serial:" with a rate from 50 to 4000000, such as "serial:9600". Only the baud
// rate is set, and only on success, so an answer time set earlier stays.
bool ParseLink(const std::string& text, LinkModel& link)
{
    const std::string word = Lower(Trim(text));
    if (word == "none") {
        link.baudRate = 0;
        return true;
    }
    int baud = 0;
    if (!word.starts_with("serial:") || !ParseNumber(word.substr(7), baud) || baud < 50 ||
        baud > 4000000)
        return false;
    link.baudRate = baud;
    return true;
}

// Reads into a fresh Profile and hands it over at the end, so the caller's profile stays untouched
// when a line is bad. The first bad line ends the reading.
bool LoadProfile(const std::string& path, Profile& profile, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot open profile " + path;
        return false;
    }
    Profile loaded;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines and comments are skipped, so the number in an error matches
        // the line in the file.
        ++number;
        const std::string text = Trim(line);
        if (text.empty() || text[0] == '#') continue;
        // The first equals sign splits the line, so a value may contain more of them. A # is a
        // comment only at the start of a line; further on it belongs to the value.
        const size_t equals = text.find('=');
        if (equals == std::string::npos ||
            !ApplyLine(loaded, Trim(text.substr(0, equals)), Trim(text.substr(equals + 1)))) {
            error = path + ":" + std::to_string(number) + ": bad line: " + text;
            return false;
        }
    }
    // Done once after the last line, because any block line may still change the bytes.
    SealBlock(loaded.block);
    // A relative folder is meant from the profile's own folder, not the working directory:
    // "labels=out" in profiles/a.conf becomes profiles/out.
    if (!loaded.labelsFolder.empty() && std::filesystem::path(loaded.labelsFolder).is_relative())
        loaded.labelsFolder = (std::filesystem::path(path).parent_path() / loaded.labelsFolder).string();
    profile = std::move(loaded);
    return true;
}

// Changes one setting of a profile already in use. The work happens on a copy, so a refused value
// leaves the original whole. A relative labels folder stays as given here, with no profile file to
// resolve it against.
bool SetProfileKey(Profile& profile, const std::string& key, const std::string& value)
{
    Profile changed = profile;
    if (!ApplyLine(changed, Trim(key), Trim(value))) return false;
    SealBlock(changed.block);
    profile = std::move(changed);
    return true;
}

// On failure this returns a default Profile, and only the error text tells it from a loaded one.
// The text is written on failure alone, so callers should pass it in empty.
Profile LoadProfile(const std::string& path, std::string* error)
{
    Profile profile;
    std::string message;
    if (!LoadProfile(path, profile, message) && error) *error = message;
    return profile;
}

}  // namespace virtualprinter
