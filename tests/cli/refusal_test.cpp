// What tagsmith-cli refuses, and that it refuses before anything reaches the printer; exit
// statuses of the four kinds.
#include "cli_fixture.h"

namespace clitest {
namespace {

QByteArray SealedBlock(uint8_t magic)
{
    QByteArray block(256, '\0');
    block[0] = static_cast<char>(magic);
    block[10] = 7;
    uint16_t sum = 0;
    for (int i = 0; i < 254; ++i) sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(block[i]));
    block[254] = static_cast<char>(sum & 0xFF);
    block[255] = static_cast<char>(sum >> 8);
    return block;
}

struct RefusalCase {
    const char* name;
    QStringList arguments;  // "<file>" stands for the prepared block file
    QByteArray file;
    int exitCode;
    const char* message;  // part of stderr
};

const RefusalCase RefusalCases[] = {
    {"short_block_file", {"-p", "1", "block", "write", "<file>"}, SealedBlock(0x78).left(255), 3, "it has 255 bytes, not 256"},
    {"long_block_file", {"-p", "1", "block", "write", "<file>"}, SealedBlock(0x78) + '\0', 3, "it has 257 bytes, not 256"},
    {"wrong_magic", {"-p", "1", "block", "write", "<file>"}, SealedBlock(0x77), 3, "its first byte is not 78"},
    {"wrong_checksum", {"-p", "1", "block", "write", "<file>"}, [] { QByteArray b = SealedBlock(0x78); b[254] = char(b[254] + 1); return b; }(), 3, "The checksum of"},
    {"factory_reset_unconfirmed", {"-p", "1", "function", "factory-reset"}, {}, 2, "--yes"},
    {"unknown_function", {"-p", "1", "function", "self-destruct"}, {}, 2, "Name one function"},
    {"unknown_key", {"-p", "2", "key", "set", "density=3", "denisty=4"}, {}, 2, "no key denisty"},
    {"key_without_value", {"-p", "2", "key", "set", "density"}, {}, 2, "write KEY=VALUE"},
    {"bad_hex", {"-p", "1", "send", "--hex", "1B", "4G"}, {}, 2, "4G (piece 2) is not a hexadecimal number"},
    {"read_length", {"-p", "1", "send", "X", "--read", "300"}, {}, 2, "--read: 300 is not a whole number from 1 to 256"},
    {"unknown_command", {"-p", "1", "frobnicate"}, {}, 2, "Unknown command: frobnicate"},
    {"unknown_option", {"--colour", "list"}, {}, 2, "Unknown option: --colour"},
    {"port_without_type", {"-p", "NET,127.0.0.1:1", "test"}, {}, 2, "needs the printer type"},
    {"row_outside_list", {"-p", "9", "test"}, {}, 2, "There is no row 9"},
    {"unknown_type", {"-p", "NET,127.0.0.1:1", "-t", "K99", "test"}, {}, 2, "Unknown printer type: K99"},
    {"rows_outside_list", {"--rows", "1-5", "test"}, {}, 2, "do not fit the printer list"},
    {"unknown_setting", {"-p", "1", "settings", "set", "Density=2", "Darkness=4"}, {}, 2, "Printers of type K31 have no setting Darkness"},
    {"setting_outside_list", {"-p", "1", "settings", "set", "Density=9"}, {}, 2, "Density: \"9\" is not one of 1|2|3|4|5|"},
    {"setting_outside_range", {"-p", "1", "settings", "set", "HOrigin=90"}, {}, 2, "HOrigin: 90 is not a whole number from 0 to 89"},
    {"setting_not_on_off", {"-p", "1", "settings", "set", "PrintReprint=maybe"}, {}, 2, "\"maybe\" is not one of on|off"},
};

void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

class RefusalTest : public CliTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusedBeforeAnythingIsSent)
{
    const RefusalCase& refusal = GetParam();
    AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
    QStringList arguments = refusal.arguments;
    if (arguments.contains(QStringLiteral("<file>"))) {
        WriteFileBytes(FilePath(QStringLiteral("block.bin")), refusal.file);
        arguments.replace(arguments.indexOf(QStringLiteral("<file>")), FilePath(QStringLiteral("block.bin")));
    }
    const virtualprinter::Block before = PrinterAt(1).parameterBlock();
    const CliRun run = Cli(arguments);
    EXPECT_EQ(run.exitCode, refusal.exitCode) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(refusal.message))) << run.err.toStdString();
    // At most the firmware version was asked (the choice of the K31's dialog depends on it).
    for (const std::string& kind : RequestKinds(PrinterAt(1))) EXPECT_EQ(kind, "version");
    EXPECT_TRUE(RequestKinds(PrinterAt(2)).empty());
    EXPECT_EQ(PrinterAt(1).parameterBlock(), before);
}

INSTANTIATE_TEST_SUITE_P(Cli, RefusalTest, ::testing::ValuesIn(RefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The exit statuses that need a printer to answer (or not).
TEST_F(CliTest, PortErrorsAndPrinterFailuresExitWithOne)
{
    const int k31 = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    virtualprinter::Profile silent = ShippedProfile("demo-k31.profile");
    silent.faults.silence = true;
    const int mute = AddPrinter(QStringLiteral("K31"), silent);

    const CliRun unreachable = Cli({QStringLiteral("-p"), QStringLiteral("NET,127.0.0.1:1"), QStringLiteral("-t"), QStringLiteral("K31"), QStringLiteral("test")});
    EXPECT_EQ(unreachable.exitCode, 1);
    EXPECT_TRUE(unreachable.err.contains(QStringLiteral("The port could not be opened:-352"))) << unreachable.err.toStdString();

    const CliRun noAnswer = Cli({QStringLiteral("-p"), QString::number(mute), QStringLiteral("block"), QStringLiteral("read")});
    EXPECT_EQ(noAnswer.exitCode, 1);
    EXPECT_TRUE(noAnswer.out.isEmpty()) << noAnswer.out.toStdString();

    // A block the printer sends with a wrong checksum is a failed check.
    virtualprinter::Faults faults;
    faults.corruptBlockChecksum = true;
    PrinterAt(k31).setFaults(faults);
    const CliRun corrupt = Cli({QStringLiteral("-p"), QString::number(k31), QStringLiteral("block"), QStringLiteral("read"), QStringLiteral("-o"), FilePath(QStringLiteral("b.bin"))});
    EXPECT_EQ(corrupt.exitCode, 3);
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("b.bin"))));
}

// The language switch changes the messages, also of a usage error.
TEST_F(CliTest, MessagesComeInTheChosenLanguage)
{
    const CliRun russian = Cli({QStringLiteral("-RU"), QStringLiteral("-p"), QStringLiteral("NET,127.0.0.1:1"), QStringLiteral("test")});
    EXPECT_EQ(russian.exitCode, 2);
    EXPECT_TRUE(russian.err.contains(QStringLiteral("Для строки порта нужен тип принтера"))) << russian.err.toStdString();
    const CliRun chinese = Cli({QStringLiteral("-CN"), QStringLiteral("frobnicate")});
    EXPECT_TRUE(chinese.err.contains(QStringLiteral("未知命令：frobnicate"))) << chinese.err.toStdString();
}

}  // namespace
}  // namespace clitest

namespace clitest {
namespace {

// The TMR dialog derives the code byte at 58 from the paper type in code of its own: the command
// line shows the paper type but leaves changing it to the window.
TEST_F(CliTest, PaperTypeWithADerivedByteIsShownButNotSet)
{
    virtualprinter::Profile profile;
    profile.printerType = "TMR";
    profile.language = "ESC";
    profile.keyProtocol = false;
    const int row = AddPrinter(QStringLiteral("TMR"), profile);
    const virtualprinter::Block before = PrinterAt(row).parameterBlock();
    const CliRun set = Cli({QStringLiteral("-p"), QString::number(row), QStringLiteral("settings"), QStringLiteral("set"),
                            QStringLiteral("Density=3"), QStringLiteral("JudgePaperMode=Label")});
    EXPECT_EQ(set.exitCode, 3) << set.err.toStdString();
    EXPECT_TRUE(set.err.contains(QStringLiteral("JudgePaperMode decides another setting"))) << set.err.toStdString();
    EXPECT_EQ(PrinterAt(row).parameterBlock(), before);
    const CliRun get = Cli({QStringLiteral("--json"), QStringLiteral("-p"), QString::number(row), QStringLiteral("settings"),
                            QStringLiteral("get"), QStringLiteral("JudgePaperMode")});
    EXPECT_EQ(get.exitCode, 0) << get.err.toStdString();
    EXPECT_TRUE(get.out.contains(QStringLiteral("\"readOnly\":true"))) << get.out.toStdString();
}

}  // namespace
}  // namespace clitest
