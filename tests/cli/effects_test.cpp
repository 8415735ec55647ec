// What the commands put on the wire and what the printer does with it: the same bytes and the
// same results as the windows' functions.
#include <map>

#include "Settings.h"
#include "cli_fixture.h"

namespace clitest {
namespace {

// Each case is one run of the tool against one printer. The row goes both to the command's -p and
// to PrinterAt, so the bytes are looked for at the printer the command was told to use. The
// expected bytes may stand anywhere in what that printer received; other traffic around them does
// not fail the case.
struct WireCase {
    const char* name;
    int row;  // 1 the K31, 2 the QA key printer
    QStringList arguments;
    QByteArray expected;  // bytes the printer must have received
};

// A case may pin just a part of the traffic: key_set_qa sets density and speed but looks for the
// density request alone. In send_text_k31 the doubled backslashes hand the tool the escapes as
// typed text, and the tool must turn \r\n\x1B into the three bytes 0D 0A 1B.
const WireCase WireCases[] = {
    {"learning_k31", 1, {"function", "label-learning"}, "ZZZLEARN\r\n"},
    {"module_test_k31", 1, {"function", "module-test"}, "ZZZDENSITYTST\r\n"},
    {"factory_reset_k31", 1, {"--yes", "function", "factory-reset"}, QByteArray::fromHex("1B2152")},
    {"module_test_qa", 2, {"function", "module-test"}, "\x1B\x1C& V1 do \"tph_test_page\"\r\n"},
    {"config_page_qa", 2, {"function", "config-page"}, "\x1B\x1C& V1 do \"configguration_page\"\r\n"},
    {"key_set_qa", 2, {"key", "set", "density=12", "speed=4"}, "\x1B\x1C& V1 setval \"density\" \"12\"\r\n"},
    {"key_do_quoted_qa", 2, {"key", "do", "bt_name", "Dock 7"}, "\x1B\x1C& V1 do \"bt_name\" \"Dock 7\"\r\n"},
    {"key_reset_confirmed_qa", 2, {"--yes", "key", "do", "factory_default"}, "\x1B\x1C& V1 do \"factory_default\"\r\n"},
    // A raw command to a type whose command test the window does not offer, as asked.
    {"key_forced_k31", 1, {"key", "do", "print_test_page", "--force"}, "\x1B\x1C& V1 do \"print_test_page\"\r\n"},
    {"send_text_k31", 1, {"send", "SIZE 40 mm,20 mm\\r\\n\\x1B"}, "SIZE 40 mm,20 mm\r\n\x1B"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in WireCase's namespace.
// Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const WireCase& wire, std::ostream* out) { *out << wire.name; }

// CliTest is already a fixture, used on its own by TEST_F below, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second testing::Test base.
class WireTest : public CliTest, public ::testing::WithParamInterface<WireCase> {};

TEST_P(WireTest, PrinterReceivesTheFunctionsBytes)
{
    const WireCase& wire = GetParam();
    // The order of these two calls gives the K31 row 1 and the QA printer row 2, the numbers the
    // table uses; a further printer belongs after them.
    AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
    const CliRun run = Cli(QStringList{QStringLiteral("-p"), QString::number(wire.row)} + wire.arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(Eventually([&] { return Received(PrinterAt(wire.row)).contains(wire.expected); }))
        << Received(PrinterAt(wire.row)).toHex(' ').toStdString();
}

// The name becomes the end of the test's name, as in
// Cli/WireTest.PrinterReceivesTheFunctionsBytes/learning_k31, so it must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cli, WireTest, ::testing::ValuesIn(WireCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, KeySetChangesThePrinterAndKeyGetReadsItBack)
{
    const int row = AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
    ASSERT_EQ(Cli({QStringLiteral("-p"), QString::number(row), QStringLiteral("key"), QStringLiteral("set"), QStringLiteral("density=12")}).exitCode, 0);
    // Waiting for the new value here means the get that follows reads a printer that has already
    // changed. A key the printer lacks compares unequal to the optional instead of being
    // dereferenced.
    EXPECT_TRUE(Eventually([&] { return PrinterAt(row).key("density") == std::optional<std::string>("12"); }));
    const CliRun get = Cli({QStringLiteral("-p"), QString::number(row), QStringLiteral("key"), QStringLiteral("get"), QStringLiteral("density")});
    EXPECT_EQ(get.out, QStringLiteral("density=12\n"));
}

TEST_F(CliTest, TestLabelsReachThePrinterAsJobs)
{
    const int k31 = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    // The tool receives a backslash and an n, not a line break, and has to split the text there:
    // the job is checked for "Hello" and "World" as two separately quoted strings.
    ASSERT_EQ(Cli({QStringLiteral("-p"), QString::number(k31), QStringLiteral("print-test"), QStringLiteral("Hello\\nWorld"),
                   QStringLiteral("--width"), QStringLiteral("40"), QStringLiteral("--height"), QStringLiteral("20")})
                  .exitCode,
              0);
    ASSERT_TRUE(Eventually([&] { return !PrinterAt(k31).printJobs().empty(); }));
    const std::vector<virtualprinter::PrintJob> jobs = PrinterAt(k31).printJobs();
    // This has to be fatal, since jobs[0] is read next.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].language, "tspl");
    const QByteArray job(reinterpret_cast<const char*>(jobs[0].bytes.data()), static_cast<qsizetype>(jobs[0].bytes.size()));
    EXPECT_TRUE(job.contains("SIZE 40 mm,20 mm\r\n")) << job.toStdString();
    EXPECT_TRUE(job.contains("\"Hello\"")) << job.toStdString();
    EXPECT_TRUE(job.contains("\"World\"")) << job.toStdString();

    // An empty text is refused as in the window, and nothing is printed.
    const CliRun empty = Cli({QStringLiteral("-p"), QString::number(k31), QStringLiteral("print-test"), QString()});
    EXPECT_EQ(empty.exitCode, 2);
    // So is a \x escape without two hexadecimal digits: it would print something nobody typed.
    for (const char* text : {"Price \\xZZ", "Tail \\x4"}) {
        const CliRun bad = Cli({QStringLiteral("-p"), QString::number(k31), QStringLiteral("print-test"), QString::fromLatin1(text)});
        EXPECT_EQ(bad.exitCode, 2) << text;
        EXPECT_TRUE(bad.err.contains(QStringLiteral("\\x"))) << bad.err.toStdString();
    }
    // A quote (typed, or as \x22) would end the TEXT command's string: refused, naming it.
    for (const char* text : {"Size 5\"", "Size 5\\x22"}) {
        // The second text holds no quote until \x22 is decoded to U+0022, so the check for quotes
        // must look at the decoded text, not at what was typed.
        const CliRun bad = Cli({QStringLiteral("-p"), QString::number(k31), QStringLiteral("print-test"), QString::fromLatin1(text)});
        EXPECT_EQ(bad.exitCode, 2) << text;
        EXPECT_TRUE(bad.err.contains(QStringLiteral("U+0022"))) << bad.err.toStdString();
    }
    // The one job is still the Hello/World label: the empty text, the two bad escapes and the two
    // quotes, five runs in all, added none.
    EXPECT_EQ(PrinterAt(k31).printJobs().size(), 1u);
}

}  // namespace
}  // namespace clitest

namespace clitest {
namespace {

// settings set changes the named settings' bytes and nothing else; values go in as the dialog
// shows them.
TEST_F(CliTest, SettingsSetChangesOnlyTheNamedBytes)
{
    const int row = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    // Taken before the command runs, as both the wait and the byte comparison below measure
    // against it.
    const virtualprinter::Block before = PrinterAt(row).parameterBlock();
    const CliRun run = Cli({QStringLiteral("-p"), QString::number(row), QStringLiteral("settings"), QStringLiteral("set"),
                            QStringLiteral("density=5"), QStringLiteral("PrintToStop=20"), QStringLiteral("BaudRate=9600"),
                            QStringLiteral("PrintReprint=on"), QStringLiteral("Codepage=PC850(Multilingual)")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_TRUE(Eventually([&] { return PrinterAt(row).parameterBlock() != before; }));
    const virtualprinter::Block after = PrinterAt(row).parameterBlock();
    // Byte index to expected value, in the order of the arguments above: density=5 is stored as 4
    // in byte 57, while PrintToStop=20 is stored as 20 in byte 8. Codepage's byte 58 is entered
    // with its own new value, so the loop accepts whatever it holds and the check after the loop
    // requires that it changed.
    const std::map<int, uint8_t> changed = {{57, 4}, {8, 20}, {52, 0}, {80, 1}, {58, after[58]}};
    for (int i = 0; i < 254; ++i) {
        const auto found = changed.find(i);
        EXPECT_EQ(after[i], found == changed.end() ? before[i] : found->second) << "byte " << i;
    }
    EXPECT_NE(after[58], before[58]);
    EXPECT_TRUE(virtualprinter::BlockIsValid(after));
    const CliRun get = Cli({QStringLiteral("-p"), QString::number(row), QStringLiteral("settings"), QStringLiteral("get"),
                            QStringLiteral("Codepage"), QStringLiteral("Density")});
    // Density was set in lower case and is printed under its own spelling, and the stored 4 comes
    // back as 5, so the conversion is checked in both directions.
    EXPECT_EQ(get.out, QStringLiteral("Codepage=PC850(Multilingual)\nDensity=5\n"));
}

TEST(SettingNames, ControlNameWithoutItsKindPrefix)
{
    // The first five names are the control's name less a three-letter prefix. RadioGroup1 and
    // ComboBox1 say nothing of their setting, so cutting a prefix cannot give their names.
    const struct {
        const char* control;
        const char* name;
    } cases[] = {{"txtPrintToStop", "PrintToStop"}, {"cmbDensity", "Density"}, {"gpbReprintWhenError", "ReprintWhenError"}, {"chkSimplePairing", "SimplePairing"}, {"txtBTPWD", "BTPWD"}, {"RadioGroup1", "PowerProtect"}, {"ComboBox1", "SensorThreshold"}};
    for (const auto& row : cases) EXPECT_EQ(cli::SettingName(row.control), QString::fromLatin1(row.name)) << row.control;
}

}  // namespace
}  // namespace clitest
