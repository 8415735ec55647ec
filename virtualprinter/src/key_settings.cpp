// The settings that the key-based setting dialogs read and write, as a printer keeps them: the
// values each text key and numbered key takes (a value the firmware does not know is ignored,
// as on a real printer, so a wrong value form shows up as an unchanged setting), the Bluetooth
// name suffix, per-key faults and the restart on do "reset_printer".
#include "printer_state.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>

namespace virtualprinter {
namespace {

bool OneOf(const std::string& value, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* word) { return value == word; });
}

bool IntegerIn(const std::string& value, int low, int high)
{
    int number = 0;
    const char* first = value.data();
    const char* last = value.data() + value.size();
    const auto [end, error] = std::from_chars(first, last, number);
    return error == std::errc() && end == last && first != last && number >= low && number <= high;
}

// "a.b.c.d", each part 0 to 255; the tool writes it with a dot after every part, which the
// printer drops.
bool DottedAddress(std::string& value)
{
    std::string text = value;
    if (!text.empty() && text.back() == '.') text.pop_back();
    int parts = 0;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part.empty() || part.size() > 3 || !IntegerIn(part, 0, 255)) return false;
        ++parts;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (parts != 4) return false;
    value = text;
    return true;
}

bool PrintableText(const std::string& value, size_t longest)
{
    return !value.empty() && value.size() <= longest &&
           std::all_of(value.begin(), value.end(), [](char c) {
               const auto code = static_cast<unsigned char>(c);
               return code >= 0x20 && code < 0x7F && c != '"';
           });
}

// Code-page values are the bracket values of the code-page lists: "1252", "8859-1", "usa".
bool CodePageValue(const std::string& value)
{
    return !value.empty() && value.size() <= 16 && std::all_of(value.begin(), value.end(), [](char c) {
        return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
               c == '-';
    });
}

// A reply that is no value of any key: no digits, no dots, a byte outside ASCII.
const std::string kGarbageText = "#%?\xA4x";
constexpr uint8_t kGarbageByte = 0xEE;

}  // namespace

bool AcceptKeyValue(const std::string& name, std::string& value)
{
    if (OneOf(name, {"reprint_after_error", "eth_dhcp", "sw_ribbon", "platenin_locat",
                     "platenin_enter_pause"}))
        return OneOf(value, {"on", "off"});
    if (name == "media_power_up") return OneOf(value, {"feed", "calibation", "length", "none"});
    if (name == "media_sensor") return OneOf(value, {"gap", "black mark", "continuous"});
    if (name == "print_mode") return OneOf(value, {"off", "tear", "peel", "cutter"});
    if (name == "sensor_select") return OneOf(value, {"reflective", "transmissive"});
    if (name == "ppl") return OneOf(value, {"tsc", "zpl", "epl"});
    if (name == "com_baud")
        return OneOf(value, {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"});
    if (name == "com_wordlength") return OneOf(value, {"7", "8"});
    if (name == "com_parity") return OneOf(value, {"none", "odd", "even"});
    if (name == "com_stopbits") return OneOf(value, {"1", "2"});
    if (name == "density") return IntegerIn(value, 0, 30);
    if (name == "heat_adj") return IntegerIn(value, -50, 50);
    if (name == "speed") return IntegerIn(value, 1, 14);
    if (name == "tear_off") return IntegerIn(value, -120, 120);
    if (name == "code_page") return CodePageValue(value);
    if (OneOf(name, {"eth_ip", "eth_mask", "eth_gateway"})) return DottedAddress(value);
    if (name == "bt_pwd")
        return value.size() == 4 && std::all_of(value.begin(), value.end(), [](char c) {
                   return std::isdigit(static_cast<unsigned char>(c));
               });
    if (name == "bt_name") return PrintableText(value, 32);
    return true;  // keys of other features keep what they are given
}

bool AcceptNumberedKeyValue(uint16_t number, const std::vector<uint8_t>& value)
{
    const auto byteIn = [&](int low, int high) {
        return value.size() == 1 && value[0] >= low && value[0] <= high;
    };
    switch (number) {
        case 108:
            return byteIn(0, 5);  // baud rate index
        case 202:
            return byteIn(1, 14);  // print speed
        case 203:
            return byteIn(0, 15);  // density
        case 404:
            return byteIn(0, 3);  // buzzer
        case 414:
            return byteIn(0, 3);  // backlight
        case 208:
            return value.size() == 2;  // cutter position, any 16-bit value
        default:
            return true;
    }
}

std::string ReportedKeyValue(const PrinterState& state, const std::string& name,
                             const std::string& stored)
{
    if (name != "bt_name" || !state.profile.btNameSuffix) return stored;
    auto mac = state.keys.find("bt_mac");
    if (mac == state.keys.end()) return stored;
    std::string digits;
    for (char c : mac->second)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (digits.size() < 4) return stored;
    return stored + "-" + digits.substr(digits.size() - 4);
}

void ApplyKeyFault(const PrinterState& state, const std::string& name, Outcome& outcome)
{
    if (auto late = state.faults.lateKeys.find(name); late != state.faults.lateKeys.end())
        outcome.lateMs = late->second;
    auto fault = state.faults.keyFaults.find(name);
    if (fault == state.faults.keyFaults.end()) return;
    if (fault->second == KeyFault::Silent) {
        outcome.replies = false;
        outcome.reply.clear();
        return;
    }
    if (fault->second == KeyFault::Empty) {
        outcome.reply.assign(1, 0);
        return;
    }
    outcome.reply.assign(kGarbageText.begin(), kGarbageText.end());
    outcome.reply.push_back(0);
}

void ApplyNumberedKeyFault(const PrinterState& state, uint16_t number, size_t length,
                           Outcome& outcome)
{
    if (auto late = state.faults.lateNumberedKeys.find(number); late != state.faults.lateNumberedKeys.end())
        outcome.lateMs = late->second;
    auto fault = state.faults.numberedKeyFaults.find(number);
    if (fault == state.faults.numberedKeyFaults.end()) return;
    if (fault->second == KeyFault::Silent) {
        outcome.replies = false;
        outcome.reply.clear();
        return;
    }
    outcome.replies = true;
    if (fault->second == KeyFault::Empty) {
        outcome.reply.clear();
        return;
    }
    outcome.reply.assign(length, kGarbageByte);
}

void Restart(PrinterState& state) { ++state.restarts; }

}  // namespace virtualprinter
