// The virtual key printer behind these dialogs: which values it takes, how it reports the
// Bluetooth name, per-key faults from a profile file, and the restart.
#include <QTemporaryDir>
#include <fstream>

#include "keydialog_support.h"

namespace keydialogs {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The request goes in as one block, and the answer is copied by iterator range, so NUL and
// non-text bytes survive. The comparisons below can therefore check the closing '\0' of a getval
// answer. A printer that stays silent gives an empty string.
std::string Reply(virtualprinter::VirtualPrinter& printer, const std::string& request)
{
    const std::vector<uint8_t> reply = printer.receive(Bytes(request));
    return {reply.begin(), reply.end()};
}

TEST(KeyPrinter, StoresOnlyValuesItsFirmwareTakes)
{
    // A refused value leaves the start value in place: density 30 is stored, while 31 and "abc"
    // both leave 8. An address may end in a dot, which is not stored, but 256 in an octet or a
    // missing octet is refused. Words must match exactly, including case and the spelling
    // "calibation".
    const struct {
        const char* key;
        const char* value;
        const char* stored;  // what getval reports afterwards
    } cases[] = {
        {"density", "30", "30"},
        {"density", "31", "8"},
        {"density", "abc", "8"},
        {"tear_off", "-120", "-120"},
        {"tear_off", "-121", "0"},
        {"media_sensor", "black mark", "black mark"},
        {"media_sensor", "Black Mark", "gap"},
        {"ppl", "tsc", "tsc"},
        {"ppl", "tspl", "tsc"},
        {"eth_ip", "192.168.0.33.", "192.168.0.33"},
        {"eth_ip", "192.168.0.256.", "192.168.1.100"},
        {"eth_mask", "255.255.0", "255.255.255.0"},
        {"bt_pwd", "1234", "1234"},
        {"bt_pwd", "12a4", "0000"},
        {"bt_name", "", "VirtualBT"},
        {"code_page", "8859-1", "8859-1"},
        {"code_page", "cyrillic ii/slavic)(852", "1252"},
        {"com_baud", "38400", "38400"},
        {"com_baud", "12345", "9600"},
        {"media_power_up", "calibation", "calibation"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh printer, so a refused value shows the start value and not what an
        // earlier case stored.
        virtualprinter::Profile profile;
        profile.language = "TSPL";
        virtualprinter::VirtualPrinter printer(profile);
        printer.receive(Bytes(Set(c.key, c.value)));
        EXPECT_EQ(Reply(printer, Get(c.key)), std::string(c.stored) + '\0') << c.key << "=" << c.value;
    }
}

TEST(KeyPrinter, NumberedKeysKeepTheirRanges)
{
    virtualprinter::VirtualPrinter printer;
    // One printer serves all rows, so their order matters: 203 takes 0x0F, then refuses 0x10 and
    // still answers 0x0F. Key 208 holds two bytes, low byte first, and a one-byte write leaves
    // both as they were.
    for (const auto& [number, value, stored] : std::vector<std::tuple<uint16_t, std::string, std::string>>{
             {203, "\x0F", "\x0F"}, {203, "\x10", "\x0F"}, {108, "\x06", "\x01"}, {404, "\x03", "\x03"}, {208, "\x9C\xFF", "\x9C\xFF"}, {208, "\x01", "\x9C\xFF"}}) {
        printer.receive(Bytes(SetKey(number, value)));
        EXPECT_EQ(Reply(printer, GetKey(number, static_cast<uint8_t>(stored.size()))), stored) << number;
    }
}

TEST(KeyPrinter, ProfileFileSetsNameSuffixAndPerKeyFaults)
{
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/key.profile";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // LoadProfile reads it.
    std::ofstream(path) << "type=QA\nlanguage=TSPL\nbt_name_suffix=yes\nkey.bt_mac=DC:0D:30:7A:3F:51\n"
                           "key.bt_name=Shop\nfault.key.density=garbage\nfault.key.speed=silent\n"
                           "fault.numkey.208=silent\nfault.numkey.203=garbage\n";
    virtualprinter::Profile profile;
    std::string error;
    ASSERT_TRUE(virtualprinter::LoadProfile(path, profile, error)) << error;
    virtualprinter::VirtualPrinter printer(profile);
    // The suffix is a hyphen and the last two bytes of bt_mac: 3F:51 gives "-3F51".
    EXPECT_EQ(Reply(printer, Get("bt_name")), std::string("Shop-3F51") + '\0');
    const std::string density = Reply(printer, Get("density"));
    ASSERT_FALSE(density.empty());
    EXPECT_EQ(density.back(), '\0');
    EXPECT_EQ(density.find_first_of("0123456789."), std::string::npos) << "no number, no address";
    EXPECT_EQ(Reply(printer, Get("speed")), "");
    EXPECT_EQ(Reply(printer, GetKey(208, 2)), "");
    // A garbage answer to a numbered key still has the length asked for, here one byte, but its
    // value lies above the 0x0F that key 203 takes at most.
    EXPECT_EQ(Reply(printer, GetKey(203, 1)), "\xEE");
    // The printer still takes writes to a faulty key; only its answer is spoiled.
    printer.receive(Bytes(Set("speed", "7")));
    // key() looks at the stored value directly, because getval stays silent for this key.
    EXPECT_EQ(printer.key("speed"), "7");

    for (const char* bad : {"fault.key.density=loud\n", "fault.numkey.x=silent\n", "fault.key.=silent\n"}) {
        // Opening the file again truncates it, so each pass loads a single malformed line: an
        // unknown fault word, a key number that is not numeric, then an empty key name.
        std::ofstream(path) << bad;
        EXPECT_FALSE(virtualprinter::LoadProfile(path, profile, error)) << bad;
    }
}

TEST(KeyPrinter, RestartsOnResetPrinterOnly)
{
    virtualprinter::VirtualPrinter printer;
    printer.receive(Bytes(Do("calibrate_sensor")));
    EXPECT_EQ(printer.restartCount(), 0);
    printer.receive(Bytes(Do("reset_printer")));
    printer.receive(Bytes(Do("reset_printer")));
    // The calibration did not count, and the same printer object goes on taking requests after a
    // restart.
    EXPECT_EQ(printer.restartCount(), 2);
}

}  // namespace
}  // namespace keydialogs
