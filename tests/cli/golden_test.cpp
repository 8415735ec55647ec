// Every command against virtual printers, its text and its JSON output compared with a golden
// file each (tests/cli/golden/<case>.txt and .json). CLI_UPDATE_GOLDEN=1 writes them afresh.
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>

#include "cli_fixture.h"

namespace clitest {
namespace {

// The name serves twice, as the stem of the golden files and as the test's name in GoogleTest, so
// it has to be unique and made of letters, digits and underscores. Arguments may hold <port2> and
// <font>, which are filled in when the case runs.
struct GoldenCase {
    const char* name;
    QStringList arguments;
};

// Row 1: the demo's K31 (TSPL, parameter block); row 2: a QA key printer; row 3: a TVK9, whose
// type offers fonts in the printer's storage, on a key printer.
const GoldenCase GoldenCases[] = {
    {"list", {"list"}},
    {"test", {"-p", "1", "test"}},
    {"detect_k31", {"-p", "1", "detect"}},
    {"detect_qa", {"-p", "2", "detect"}},
    {"info_qa", {"-p", "2", "info"}},
    {"status_qa", {"-p", "2", "status"}},
    {"function_module_test", {"-p", "1", "function", "module-test"}},
    {"send_version", {"-p", "1", "send", "ZZZGETVERSION\\r\\n", "--read", "8"}},
    {"send_hex", {"-p", "1", "send", "--hex", "5A 5A 5A 47 45 54 56 45 52 53 49 4F 4E", "0x0D,0x0A", "--read", "8"}},
    {"key_get", {"-p", "2", "key", "get", "density", "speed", "bt_name"}},
    {"key_set", {"-p", "2", "key", "set", "density=12"}},
    {"key_do", {"-p", "2", "key", "do", "print_test_page"}},
    {"block_read", {"-p", "1", "block", "read"}},
    {"print_test_tspl", {"-p", "1", "print-test", "Hello\\nWorld", "--width", "40", "--height", "20"}},
    {"print_test_port_string", {"-p", "<port2>", "-t", "QA", "print-test", "Hello"}},
    {"download_font", {"-p", "3", "download", "font", "<font>"}},
    {"settings_get_k31", {"-p", "1", "settings"}},
    {"settings_get_some", {"-p", "1", "settings", "get", "Density", "ReprintWhenError", "PrintToStop"}},
    {"settings_set_k31", {"-p", "1", "settings", "set", "Density=5", "ReprintWhenError=off", "SenserLoaction=#0"}},
    {"files_images_list", {"-p", "2", "files", "images", "list"}},
    {"files_images_print", {"-p", "2", "files", "images", "print", "LOGO.GRF"}},
    {"files_fonts_delete", {"-p", "3", "files", "fonts", "delete", "R_A.TTF"}},
};

// GoogleTest finds this by the argument's namespace and prints the case name in failure messages
// instead of the object's raw bytes.
void PrintTo(const GoldenCase& golden, std::ostream* out) { *out << golden.name; }

class GoldenTest : public CliTest, public ::testing::WithParamInterface<GoldenCase> {};

QString Golden(const QString& name)
{
    // The folder macro and the name are joined with nothing between them, so the macro has to end
    // in a slash.
    QFile file(QStringLiteral(CLI_GOLDEN_DIR) + name);
    // A golden file that cannot be opened gives a marker text rather than an empty string;
    // otherwise a command that printed nothing would match a golden file that was never recorded.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing %1>").arg(name);
}

void CompareWithGolden(const QString& name, const QString& actual)
{
    // Only the presence of the variable counts, so CLI_UPDATE_GOLDEN=0 rewrites the files too. In
    // this mode nothing is compared: a passing run only means that the files could be written.
    if (qEnvironmentVariableIsSet("CLI_UPDATE_GOLDEN")) {
        QFile file(QStringLiteral(CLI_GOLDEN_DIR) + name);
        // The assertion leaves this function alone, not the test that called it, so the caller's
        // later checks still run. Opening for writing creates the file but not its folder.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(actual.toUtf8());
        return;
    }
    EXPECT_EQ(actual.toStdString(), Golden(name).toStdString()) << name.toStdString();
}

TEST_P(GoldenTest, TextAndJsonOutputAsRecorded)
{
    const GoldenCase& golden = GetParam();
    // A file that starts as a TrueType font does (version 1.0, one table).
    QByteArray font(3000, 'f');
    // The 24 hex digits are 12 bytes and replace the first 12, so the file keeps its length of
    // 3000 bytes. The bytes 00 01 00 00 are the version and the following 00 01 is the table
    // count.
    font.replace(0, 12, QByteArray::fromHex("000100000001001000000000"));
    WriteFileBytes(FilePath(QStringLiteral("SANS.TTF")), font);
    // Fresh printers for each run, so a run that changes the printer finds it as the other did.
    const auto run = [&](const QStringList& options) {
        // Rows are numbered in the order printers are added, so the list is emptied first and the
        // three calls below keep their order; the cases name rows 1 to 3 with -p.
        printers.clear();
        AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
        AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
        AddPrinter(QStringLiteral("TVK9"), ShippedProfile("qa.profile"));
        // Ribbon out and cover open; two pictures stored, and a font in row 3.
        std::array<uint8_t, virtualprinter::kStatusSize> status{};
        status[18] = 0x20;
        status[17] = 0x20;
        PrinterAt(2).setStatus(status);
        // The stored name carries an E_ in front, while the files_images_print case asks for plain
        // LOGO.GRF. Renaming this file changes what that case finds.
        PrinterAt(2).putStoredFile("bitmaps", "E_LOGO.GRF", {1, 0, 1, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0});
        PrinterAt(2).putStoredFile("bitmaps", "R_ARROW.GRF", {1, 0, 1, 0, 0x18, 0, 0, 0, 0, 0, 0, 0});
        PrinterAt(3).putStoredFile("fonts", "R_A.TTF", {1, 2, 3});
        // The options go in front of the case's own arguments, so --json comes before -p and the
        // command.
        QStringList arguments = options + golden.arguments;
        for (QString& argument : arguments) {
            // The port is only known once the printer has been added, so the table cannot hold it.
            // Index 1 is row 2, since the vector counts from zero.
            argument.replace(QStringLiteral("<port2>"), printers[1]->port);
            argument.replace(QStringLiteral("<font>"), FilePath(QStringLiteral("SANS.TTF")));
        }
        return Cli(arguments);
    };
    // The exit code is appended to the text and so is recorded with it. Error output is not part
    // of the golden file; a case that fails shows up through its exit code and whatever it left on
    // standard output.
    const CliRun text = run({});
    CompareWithGolden(QString::fromLatin1(golden.name) + QStringLiteral(".txt"),
                      text.out + QStringLiteral("-- exit %1\n").arg(text.exitCode));
    const CliRun json = run({QStringLiteral("--json")});
    // The JSON form must end with the same code as the text form, even where that code is not
    // zero. Its own golden file holds no exit line, so this is the check that covers it.
    EXPECT_EQ(json.exitCode, text.exitCode);
    EXPECT_FALSE(QJsonDocument::fromJson(json.out.toUtf8()).isNull()) << json.out.toStdString();
    // The time of a reading is the run's own.
    const QString out = QString(json.out).replace(QRegularExpression(QStringLiteral("\"time\":\"[^\"]*\"")), QStringLiteral("\"time\":\"<time>\""));
    // The comparison uses the copy in which each "time" value has become <time>; with the real
    // value the golden file would differ on every run.
    CompareWithGolden(QString::fromLatin1(golden.name) + QStringLiteral(".json"), out);
}

INSTANTIATE_TEST_SUITE_P(Commands, GoldenTest, ::testing::ValuesIn(GoldenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// settings get/set on the key-protocol printers (QA: text keys, K31P: numbered keys): the
// dialogs' settings by name, golden text and JSON, a change read back, and refusals that leave
// the printer untouched.
class KeySettingsTest : public CliTest {
protected:
    // The base fixture is set up before any printer is added. AddPrinter returns the row, which
    // the tests pass both to -p and to PrinterAt.
    void SetUp() override
    {
        CliTest::SetUp();
        qa = AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
        k31p = AddPrinter(QStringLiteral("K31P"), ShippedProfile("k31p.profile"));
        qb = AddPrinter(QStringLiteral("QB"), ShippedProfile("qb.profile"));
    }

    // With no arguments this runs a bare "settings", which lists every setting. The --json option
    // is put before -p, in the same place as in the golden cases.
    CliRun Settings(int row, const QStringList& arguments, bool json = false)
    {
        QStringList all = {QStringLiteral("-p"), QString::number(row), QStringLiteral("settings")};
        if (json) all.prepend(QStringLiteral("--json"));
        return Cli(all + arguments);
    }

    // Whether the printer received any write request.
    bool Written(int row) const
    {
        // Rows count from one and the vector from zero, hence row - 1. Only what the printer
        // received is searched, so a reply that happens to contain these words does not count. A
        // "do" request is not counted as a write either.
        for (const auto& entry : printers.at(row - 1)->printer->transcript())
            if (entry.direction == virtualprinter::TranscriptEntry::Direction::In) {
                // Building the string from both ends of the buffer keeps zero bytes, which
                // numbered-key requests may contain; a C string would stop at the first one.
                const std::string bytes(entry.bytes.begin(), entry.bytes.end());
                if (bytes.find("setval") != std::string::npos || bytes.find("setkey") != std::string::npos) return true;
            }
        return false;
    }

    int qa = 0;
    int k31p = 0;
    int qb = 0;
};

TEST_F(KeySettingsTest, EverySettingAsTheDialogShowsIt)
{
    // Text and JSON are read from the same printers without renewing them, as reading must change
    // nothing. The Written check at the end of the loop body covers both reads.
    for (const auto& [name, row] : {std::pair{"settings_get_qa", qa}, std::pair{"settings_get_k31p", k31p}}) {
        const CliRun text = Settings(row, {});
        CompareWithGolden(QString::fromLatin1(name) + QStringLiteral(".txt"),
                          text.out + QStringLiteral("-- exit %1\n").arg(text.exitCode));
        const CliRun json = Settings(row, {}, true);
        EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
        EXPECT_FALSE(QJsonDocument::fromJson(json.out.toUtf8()).isNull()) << json.out.toStdString();
        CompareWithGolden(QString::fromLatin1(name) + QStringLiteral(".json"), json.out);
        EXPECT_FALSE(Written(row));
    }
}

TEST_F(KeySettingsTest, AChangedValueIsReadBackAndTheOthersKept)
{
    const CliRun set = Settings(qa, {QStringLiteral("set"), QStringLiteral("Density=12")});
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_EQ(PrinterAt(qa).key("density"), "12");
    // Untouched settings stay as they were: the name without the suffix the printer adds, the
    // address, the tear-off position.
    EXPECT_EQ(PrinterAt(qa).key("eth_ip"), "192.168.10.55");
    EXPECT_EQ(PrinterAt(qa).key("tear_off"), "-12");
    EXPECT_EQ(PrinterAt(qa).key("ppl"), "tsc");
    // The name is given in lower case here and comes back as "Density", so names are matched
    // without regard to case and printed in their own spelling, in the order asked for.
    const CliRun get = Settings(qa, {QStringLiteral("get"), QStringLiteral("density"), QStringLiteral("BTName")});
    EXPECT_EQ(get.out, QStringLiteral("Density=12\nBTName=Warehouse\n")) << get.err.toStdString();

    const CliRun cutter = Settings(k31p, {QStringLiteral("set"), QStringLiteral("PrintToStop=-7")});
    EXPECT_EQ(cutter.exitCode, 0) << cutter.err.toStdString();
    // Taken low byte first, F8 FF is 0xFFF8, or -8 as a signed 16-bit number: one below the -7
    // that was set. The read further down gives -7 again, so writing and reading have to apply
    // opposite conversions.
    EXPECT_EQ(PrinterAt(k31p).numberedKey(208), (std::vector<uint8_t>{0xF8, 0xFF}));
    EXPECT_EQ(PrinterAt(k31p).numberedKey(202), (std::vector<uint8_t>{0x07}));
    const CliRun back = Settings(k31p, {QStringLiteral("get"), QStringLiteral("PrintToStop"), QStringLiteral("PrintSpeed")});
    EXPECT_EQ(back.out, QStringLiteral("PrintToStop=-7\nPrintSpeed=7\n")) << back.err.toStdString();
}

TEST_F(KeySettingsTest, QbSendsOnlyWhatWasNamedAndItsLanguageFirst)
{
    // The name is taken from the printer before the change, so the later comparison holds whatever
    // name the profile ships with.
    const std::optional<std::string> nameBefore = PrinterAt(qb).key("bt_name");
    // Collects the key names of the setval requests in the order received, repeats included. The
    // search text setval " is 8 characters long, so the name starts at + 8 and runs to the next
    // quote: for setval "tear_off" "20" that gives the 8 characters of tear_off.
    const auto written = [this] {
        std::vector<std::string> keys;
        for (const auto& entry : PrinterAt(qb).transcript()) {
            const std::string bytes(entry.bytes.begin(), entry.bytes.end());
            const size_t at = bytes.find("setval \"");
            if (entry.direction == virtualprinter::TranscriptEntry::Direction::In && at != std::string::npos)
                keys.push_back(bytes.substr(at + 8, bytes.find('"', at + 8) - at - 8));
        }
        return keys;
    };
    const CliRun set = Settings(qb, {QStringLiteral("set"), QStringLiteral("TearOff=20")});
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_EQ(written(), std::vector<std::string>{"tear_off"});
    EXPECT_EQ(PrinterAt(qb).key("tear_off"), "20");
    EXPECT_EQ(PrinterAt(qb).key("ppl"), "zpl");
    EXPECT_EQ(PrinterAt(qb).key("density"), "22");
    EXPECT_EQ(PrinterAt(qb).key("bt_name"), nameBefore);
    EXPECT_EQ(PrinterAt(qb).key("eth_ip"), "10.0.4.21");

    // The QB dialog sends its language before everything else, named or not in that order.
    PrinterAt(qb).clearTranscript();
    const CliRun both = Settings(qb, {QStringLiteral("set"), QStringLiteral("TearOff=10"), QStringLiteral("Protocol=TSPL")});
    EXPECT_EQ(both.exitCode, 0) << both.err.toStdString();
    // TearOff was named first on the command line, yet ppl has to arrive first. The list is
    // compared as a whole, so an additional key would fail as well.
    EXPECT_EQ(written(), (std::vector<std::string>{"ppl", "tear_off"}));
    EXPECT_EQ(PrinterAt(qb).key("ppl"), "tsc");
}

TEST_F(KeySettingsTest, PinMaskedUnlessAskedFor)
{
    EXPECT_EQ(Settings(qa, {QStringLiteral("get"), QStringLiteral("BTPWD")}).out, QStringLiteral("BTPWD=****\n"));
    const CliRun shown = Settings(qa, {QStringLiteral("get"), QStringLiteral("--show-pin"), QStringLiteral("BTPWD")});
    // The expected PIN comes from the printer itself. Should the key be absent, "?" stands in, and
    // the comparison fails instead of throwing.
    EXPECT_EQ(shown.out, QStringLiteral("BTPWD=%1\n").arg(QString::fromStdString(PrinterAt(qa).key("bt_pwd").value_or("?"))));
    // The option belongs to reading: together with set it is a usage error, and the otherwise
    // valid Density=3 must not be written.
    EXPECT_EQ(Settings(qa, {QStringLiteral("set"), QStringLiteral("--show-pin"), QStringLiteral("Density=3")}).exitCode, 2);
    EXPECT_FALSE(Written(qa));
}

TEST_F(KeySettingsTest, RefusalsComeBeforeAnyWrite)
{
    // The message is a part of the expected error text, not the whole of it, so lists of permitted
    // values can be cut short.
    struct Refusal {
        int row;
        QStringList arguments;
        const char* message;
    };
    // The first row pairs a valid setting with an unknown one: all names and values have to be
    // checked before the first is sent, or Density=3 would reach the printer. The numbers lie just
    // outside or well beyond the range, such as 121 against a limit of 120.
    const Refusal refusals[] = {
        {qa, {"set", "Density=3", "Darkness=4"}, "Printers of type QA have no setting Darkness"},
        {qa, {"set", "Density=31"}, "Density: \"31\" is not one of 0|1|"},
        {qa, {"set", "TearOff=121"}, "TearOff: 121 is not a whole number from -120 to 120"},
        {qa, {"set", "IP=10.0.1"}, "IP: \"10.0.1\" is not an address of four numbers from 0 to 255"},
        {qa, {"set", "BTName=two words"}, "BTName: \"two words\" does not fit"},
        {k31p, {"set", "PrintToStop=150"}, "PrintToStop: 150 is not a whole number from -99 to 99"},
        {k31p, {"set", "BaudRate=300"}, "BaudRate: \"300\" is not one of 4800|9600"},
    };
    // The printers are shared by all rows and their transcripts are not cleared, so once a refusal
    // has let a write through, later rows for the same printer fail too.
    for (const Refusal& refusal : refusals) {
        const CliRun run = Settings(refusal.row, refusal.arguments);
        EXPECT_EQ(run.exitCode, 2) << refusal.message;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(refusal.message))) << run.err.toStdString();
        EXPECT_FALSE(Written(refusal.row)) << refusal.message;
    }
}

}  // namespace
}  // namespace clitest
