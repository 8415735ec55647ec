// tagsmith-cli settings on key printers whose replies are silent, empty, garbage or outside the
// setting's list or range: the setting shows as not read ("read": false and no value in JSON), a
// change of another setting sends only that setting and the restart, and reading again gives
// what was read. A value the user names is written; an address octet above 255 is a usage error.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <map>

#include "cli_fixture.h"

namespace clitest {
namespace {

using virtualprinter::KeyFault;
using virtualprinter::Profile;

// The keys (or key numbers) the printer was asked to store, with their values.
std::map<std::string, std::string> Stored(const virtualprinter::VirtualPrinter& printer)
{
    // A map keeps one value per key, the last one received. Use Writes where order or repetition
    // matters.
    std::map<std::string, std::string> stored;
    for (const auto& entry : printer.transcript()) {
        if (entry.direction != virtualprinter::TranscriptEntry::Direction::In) continue;
        const std::string bytes(entry.bytes.begin(), entry.bytes.end());
        // In setval "com_baud" "38400" the name starts 8 characters after the match and ends at
        // the next quote; the value lies between the two quotes after that. This form is found by
        // its text, the numbered form below by its entry kind.
        if (const size_t at = bytes.find("setval \""); at != std::string::npos) {
            const size_t end = bytes.find('"', at + 8);
            const size_t value = bytes.find('"', end + 1) + 1;
            stored[bytes.substr(at + 8, end - at - 8)] = bytes.substr(value, bytes.find('"', value) - value);
        } else if (entry.kind == "setkey" && bytes.size() > 19) {
            // The 7-byte prefix and setkey with its line end fill bytes 0 to 14. The key number is
            // in bytes 16 and 17, low byte first: 9E 01 is 158 + 256 = 414. The value starts at
            // byte 19, hence the size check. The casts keep a byte such as 0x9E from turning
            // negative where char is signed, which would spoil the combined number.
            stored[std::to_string(static_cast<uint8_t>(bytes[16]) | static_cast<uint8_t>(bytes[17]) << 8)] =
                bytes.substr(19);
        }
    }
    return stored;
}

// The requests that change the printer (setval, setkey, do), byte for byte, in order.
std::vector<QByteArray> Writes(const virtualprinter::VirtualPrinter& printer)
{
    // Unlike Stored, this includes "do" requests, so the restart is seen too. The length is passed
    // explicitly because the bytes may contain zeros.
    std::vector<QByteArray> writes;
    for (const auto& entry : printer.transcript())
        if (entry.direction == virtualprinter::TranscriptEntry::Direction::In &&
            (entry.kind == "setval" || entry.kind == "setkey" || entry.kind == "do"))
            writes.emplace_back(reinterpret_cast<const char*>(entry.bytes.data()), static_cast<qsizetype>(entry.bytes.size()));
    return writes;
}

class KeySettingsNotRead : public CliTest {
protected:
    // The change is applied to a copy of the shipped profile before the printer is made from it.
    // An empty function is accepted and leaves the profile as shipped.
    int Add(const char* type, const char* profileFile, const std::function<void(Profile&)>& adjust)
    {
        Profile profile = ShippedProfile(profileFile);
        if (adjust) adjust(profile);
        return AddPrinter(QString::fromLatin1(type), profile);
    }

    CliRun Settings(int row, const QStringList& arguments, bool json = false)
    {
        QStringList all = {QStringLiteral("-p"), QString::number(row), QStringLiteral("settings")};
        if (json) all.prepend(QStringLiteral("--json"));
        return Cli(all + arguments);
    }

    // name -> (value, read) from settings get --json.
    std::map<QString, std::pair<QString, bool>> Get(int row)
    {
        // Output that is not JSON gives an empty map rather than an error here, so a caller has to
        // check that something came back.
        const CliRun run = Settings(row, {}, true);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        std::map<QString, std::pair<QString, bool>> settings;
        for (const QJsonValue& value : QJsonDocument::fromJson(run.out.toUtf8()).object().value("settings").toArray()) {
            const QJsonObject setting = value.toObject();
            // An absent "read" would turn into false below and pass for a setting that was not
            // read, so its presence is checked separately.
            EXPECT_TRUE(setting.contains("read")) << setting.value("name").toString().toStdString();
            settings[setting.value("name").toString()] = {setting.value("value").toString(),
                                                          setting.value("read").toBool()};
        }
        return settings;
    }
};

struct NotReadCase {
    const char* type;
    const char* profile;
    const char* key;    // text key, or key number of the K31P
    const char* reply;  // "silent", "empty", "garbage", or the value reported
    QStringList names;  // the settings then not read
    // Keys that must not be sent back, written as Stored returns them: the text key, or the key
    // number in decimal.
    std::vector<const char*> unwritten;
};

// One bad reply can affect several settings: without bt_mac neither BTName nor BTPWD counts as
// read, and without ppl neither Protocol nor Density. Other rows give a well-formed reply that is
// not permitted, such as 64 00, which is 100 where PrintToStop ends at 99.
const NotReadCase NotReadCases[] = {
    {"QA", "qa.profile", "com_baud", "silent", {"Baudrate"}, {"com_baud"}},
    {"QA", "qa.profile", "com_parity", "empty", {"Parity"}, {"com_parity"}},
    {"QA", "qa.profile", "media_power_up", "feed", {"AutoPosition"}, {"media_power_up"}},
    {"QA", "qa.profile", "sensor_select", "garbage", {"SensorSelect"}, {"sensor_select"}},
    {"QA", "qa.profile", "tear_off", "garbage", {"TearOff"}, {"tear_off"}},
    {"QA", "qa.profile", "eth_ip", "300.1.1.1", {"IP"}, {"eth_ip"}},
    {"QA", "qa.profile", "bt_mac", "silent", {"BTName", "BTPWD"}, {"bt_name", "bt_pwd"}},
    {"QBT", "qb.profile", "ppl", "empty", {"Protocol", "Density"}, {"ppl", "density"}},
    {"K31P", "k31p.profile", "203", "garbage", {"Density"}, {"203"}},
    {"K31P", "k31p.profile", "108", "silent", {"BaudRate"}, {"108"}},
    {"K31P", "k31p.profile", "208", "64 00", {"PrintToStop"}, {"208"}},
};

void PrintTo(const NotReadCase& c, std::ostream* out) { *out << c.type << " " << c.key << " " << c.reply; }

class NotReadCli : public KeySettingsNotRead, public ::testing::WithParamInterface<NotReadCase> {};

TEST_P(NotReadCli, ShowsAnEmptyValueAndWritesNothingForIt)
{
    const NotReadCase& c = GetParam();
    const bool k31p = QLatin1String(c.type) == QLatin1String("K31P");
    const std::string reply = c.reply;
    // The function captures locals by reference, which holds because Add calls it before
    // returning. It either makes the key misbehave or gives it the reported value.
    const int row = Add(c.type, c.profile, [&](Profile& profile) {
        const bool fault = reply == "silent" || reply == "empty" || reply == "garbage";
        // Garbage is also the result for a plain value, but kind is only used when fault is true.
        const KeyFault kind = reply == "silent" ? KeyFault::Silent : reply == "empty" ? KeyFault::Empty
                                                                                      : KeyFault::Garbage;
        if (k31p) {
            const auto number = static_cast<uint16_t>(std::stoi(c.key));
            if (fault) {
                profile.faults.numberedKeyFaults[number] = kind;
            } else {
                std::vector<uint8_t> bytes;
                // Each step takes two hex digits and skips the space after them: "64 00" is read
                // at 0 and 3 and gives the bytes 0x64 and 0x00.
                for (size_t at = 0; at + 1 < reply.size(); at += 3)
                    bytes.push_back(static_cast<uint8_t>(std::stoi(reply.substr(at, 2), nullptr, 16)));
                profile.numberedKeys[number] = bytes;
            }
        } else if (fault) {
            profile.faults.keyFaults[c.key] = kind;
        } else {
            profile.keys[c.key] = reply;
        }
    });

    const std::map<QString, std::pair<QString, bool>> before = Get(row);
    // With an empty map the loop below would check nothing and pass.
    ASSERT_FALSE(before.empty());
    for (const auto& [name, setting] : before) {
        const bool notRead = c.names.contains(name);
        // This works in both directions: the settings named in the row must be unread, and every
        // other one must be read, so one bad reply may not spoil its neighbours.
        EXPECT_EQ(setting.second, !notRead) << name.toStdString();
        if (notRead) EXPECT_EQ(setting.first, "") << name.toStdString();
    }
    // The text form says so and gives no value.
    const CliRun text = Settings(row, {QStringLiteral("get"), c.names.first()});
    EXPECT_EQ(text.out, c.names.first() + QStringLiteral(": not read\n")) << text.err.toStdString();

    // The setting changed has to be one that no row lists as unread, as it is verified by reading
    // it back.
    const QString change = k31p ? QStringLiteral("BackLight=3") : QStringLiteral("HeatAdj=-50");
    // The transcript is emptied so that only the requests of the set command are compared.
    PrinterAt(row).clearTranscript();
    const CliRun set = Settings(row, {QStringLiteral("set"), change});
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_TRUE(set.out.endsWith(QStringLiteral("Set and verified. The printer restarts.\n"))) << set.out.toStdString();
    // On the wire: the one setting named, then the restart; nothing that was only read goes back.
    const QByteArray prefix("\x1B\x1C& V1 ");
    const std::vector<QByteArray> expected = {
        k31p ? prefix + QByteArray("setkey\r\n\x01\x9E\x01\x01\x03", 13) : prefix + "setval \"heat_adj\" \"-50\"\r\n",
        prefix + "do \"reset_printer\"\r\n"};
    std::vector<QByteArray> writes;
    // The restart request may be recorded only after the command has returned, so the test waits
    // for it. Waiting for "at least" the expected number lets a surplus write end the wait and
    // fail in the comparison below.
    ASSERT_TRUE(Eventually([&] {
        writes = Writes(PrinterAt(row));
        return writes.size() >= expected.size();
    }));
    EXPECT_EQ(writes, expected);
    for (const char* key : c.unwritten) EXPECT_EQ(Stored(PrinterAt(row)).count(key), 0u) << key;

    // Read again: what was read, with the change.
    std::map<QString, std::pair<QString, bool>> after = Get(row);
    // The part before the equals sign is the name and the rest the value: HeatAdj=-50 gives
    // HeatAdj and -50.
    const QString changed = change.section(u'=', 0, 0);
    EXPECT_EQ(after[changed].first, change.section(u'=', 1));
    // The changed entry is set back to its earlier state, so that one comparison of the whole maps
    // shows that no other value or read mark moved.
    after[changed] = before.at(changed);
    EXPECT_EQ(after, before);
}

// Test names allow only letters, digits and underscores, so the others are replaced: the last row
// becomes K31P_208_64_00. Two rows must not end up with the same name.
INSTANTIATE_TEST_SUITE_P(Cli, NotReadCli, ::testing::ValuesIn(NotReadCases), [](const auto& info) {
    std::string name = std::string(info.param.type) + "_" + info.param.key + "_" + info.param.reply;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST_F(KeySettingsNotRead, AValueTheUserNamesIsWrittenAndOneThePrinterKeepsSilentOnIsNotVerified)
{
    // AutoPosition starts from "length", a value other than the "none" expected at the end, so
    // only the write can have produced it.
    const int row = Add("QA", "qa.profile", [](Profile& profile) {
        profile.faults.keyFaults["com_baud"] = KeyFault::Silent;
        profile.keys["media_power_up"] = "length";
    });
    const CliRun set = Settings(row, {QStringLiteral("set"), QStringLiteral("Baudrate=38400"), QStringLiteral("AutoPosition=off")});
    // The printer stores both, but never reports the baud rate: that one is not known to be set.
    EXPECT_EQ(set.exitCode, 3) << set.err.toStdString();
    // The whole error text is compared, so a complaint about AutoPosition, which does read back,
    // would fail the test.
    EXPECT_EQ(set.err, QStringLiteral("tagsmith-cli: Baudrate: 38400 was written, but the printer does not report it when read back.\n"));
    // The restart is still sent although one value could not be verified.
    EXPECT_TRUE(Eventually([&] { return PrinterAt(row).restartCount() == 1; }));
    // This looks into the printer's store directly and so sees the value that the silent key never
    // reports over the port.
    EXPECT_EQ(PrinterAt(row).key("com_baud"), "38400");
    EXPECT_EQ(PrinterAt(row).key("media_power_up"), "none");
}

TEST_F(KeySettingsNotRead, AnOctetAbove255IsAUsageErrorAndNothingIsWritten)
{
    for (const char* type : {"QA", "QB"}) {
        // One side is made a std::string so that the text is compared and not two pointers. The QB
        // printer is added beside the QA one and gets a row of its own.
        const int row = Add(type, type == std::string("QA") ? "qa.profile" : "qb.profile", {});
        // The bad octet stands in a different place each time: far above the limit, just above it
        // at 256, and below zero.
        for (const char* value : {"IP=300.1.1.1", "Gateway=10.0.0.256", "Subnet=255.255.-1.0"}) {
            PrinterAt(row).clearTranscript();
            const CliRun run = Settings(row, {QStringLiteral("set"), QString::fromLatin1(value)});
            EXPECT_EQ(run.exitCode, 2) << type << " " << value;
            EXPECT_TRUE(run.err.contains(QStringLiteral("is not an address of four numbers from 0 to 255")))
                << run.err.toStdString();
            EXPECT_TRUE(Stored(PrinterAt(row)).empty()) << type << " " << value;
            // A refused command must not restart the printer either, and Stored would not show
            // that.
            EXPECT_EQ(PrinterAt(row).restartCount(), 0);
        }
    }
}

}  // namespace
}  // namespace clitest
