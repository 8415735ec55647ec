// What tagsmith-cli refuses, and that it refuses before anything reaches the printer; exit
// statuses of the four kinds.
#include "cli_fixture.h"

namespace clitest {
namespace {

// Runs the command line against virtual printers and checks the exit status, the message and that
// a refused request leaves the printers as they were. The refusals are rows of one table: the
// parameterized test puts two printers in the list, writes the row's block file if its arguments
// name one, runs the command and compares the first printer's parameter block with a copy taken
// beforehand. Separate tests cover failures that need a port or a printer to fail, messages in
// other languages, and a setting that can be read but not set. Row numbers follow the order in
// which a test adds its printers, so that order is part of what each command line means.
QByteArray SealedBlock(uint8_t magic)
{
    QByteArray block(256, '\0');
    block[0] = static_cast<char>(magic);
    block[10] = 7;
    // The checksum is the sum of bytes 0 to 253, leaving out the two bytes that hold it. It cannot
    // overflow 16 bits: 254 bytes of at most 255 give 64770. Each byte goes through uint8_t
    // because char may be signed, and a byte from 0x80 up would then lower the sum.
    uint16_t sum = 0;
    for (int i = 0; i < 254; ++i) sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(block[i]));
    // Low byte first. With magic 0x78 the sum is 120 + 7 = 127, so byte 254 is 0x7F and byte 255
    // is 0; the wrong_checksum row raises byte 254 to 0x80 and leaves the rest intact. With magic
    // 0x77 the checksum is computed to match, so only the first byte can be the reason for
    // refusal.
    block[254] = static_cast<char>(sum & 0xFF);
    block[255] = static_cast<char>(sum >> 8);
    return block;
}

struct RefusalCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    QStringList arguments;  // "<file>" stands for the prepared block file
    // Written to disk only when the arguments contain the placeholder; rows without it leave this
    // empty.
    QByteArray file;
    // In this table 2 goes with a request refused for how it is written, confirmed or addressed,
    // and 3 with a block file that fails its check or a function the printer's type does not
    // offer.
    int exitCode;
    const char* message;  // part of stderr
};

// "-p 1" is the K31 and "-p 2" the QA, the two printers the test adds for each row. The list ends
// there, which is why row 9 and rows 1-5 fall outside it.
const RefusalCase RefusalCases[] = {
    {"short_block_file", {"-p", "1", "block", "write", "<file>"}, SealedBlock(0x78).left(255), 3, "it has 255 bytes, not 256"},
    {"long_block_file", {"-p", "1", "block", "write", "<file>"}, SealedBlock(0x78) + '\0', 3, "it has 257 bytes, not 256"},
    {"wrong_magic", {"-p", "1", "block", "write", "<file>"}, SealedBlock(0x77), 3, "its first byte is not 78"},
    {"wrong_checksum", {"-p", "1", "block", "write", "<file>"}, [] { QByteArray b = SealedBlock(0x78); b[254] = char(b[254] + 1); return b; }(), 3, "The checksum of"},
    {"factory_reset_unconfirmed", {"-p", "1", "function", "factory-reset"}, {}, 2, "--yes"},
    {"unknown_function", {"-p", "1", "function", "self-destruct"}, {}, 2, "Name one function"},
    {"unknown_key", {"-p", "2", "key", "set", "density=3", "denisty=4"}, {}, 2, "no key denisty"},
    {"key_without_value", {"-p", "2", "key", "set", "density"}, {}, 2, "write KEY=VALUE"},
    {"bad_hex", {"-p", "1", "send", "--hex", "1B", "4G"}, {}, 2, "Piece 2, \"4G\", is not hexadecimal"},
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
    // Functions the printer's type does not offer: refused before the port opens (a port string
    // nobody listens on would otherwise fail with status 1).
    {"status_k31", {"-p", "1", "status"}, {}, 3, "Printers of type K31 do not offer Printer Status; nothing was sent."},
    {"stored_fonts_k31", {"-p", "1", "files", "fonts"}, {}, 3, "Printers of type K31 do not offer Font Download"},
    {"stored_fonts_qa", {"-p", "2", "files", "--text", "x", "fonts", "print", "A.TTF"}, {}, 3, "Printers of type QA do not offer Font Download"},
    {"images_k31", {"-p", "1", "files", "images", "list"}, {}, 3, "Printers of type K31 do not offer File Download"},
    {"key_k31", {"-p", "1", "key", "get", "density"}, {}, 3, "Printers of type K31 do not offer Key Protocol; nothing was sent (--force"},
    {"firmware_k31", {"-p", "1", "download", "firmware", "<file>"}, SealedBlock(0x78), 3, "Printers of type K31 do not offer Firmware Update"},
    {"firmware_never_forced", {"-p", "1", "download", "firmware", "<file>", "--force"}, SealedBlock(0x78), 3, "do not offer Firmware Update"},
    {"firmware_qa", {"-p", "2", "download", "firmware", "<file>"}, SealedBlock(0x78), 3, "Printers of type QA do not offer Firmware Update"},
    {"package_k31", {"-p", "1", "download", "package", "<file>"}, SealedBlock(0x78), 3, "Printers of type K31 do not offer General Download"},
    {"library_k31", {"-p", "1", "download", "library", "<file>", "--encoding", "gbk"}, SealedBlock(0x78), 3, "do not offer User Font Download"},
    {"block_qa", {"-p", "2", "block", "read"}, {}, 3, "Printers of type QA keep their settings in keys"},
    {"learning_tmr", {"-p", "NET,127.0.0.1:1", "-t", "TMR", "function", "label-learning"}, {}, 3, "Printers of type TMR do not offer Label Learning"},
    {"module_test_b5", {"-p", "NET,127.0.0.1:1", "-t", "B5", "function", "module-test"}, {}, 3, "Printers of type B5 do not offer Print Module Test"},
    {"command_kt58", {"-p", "NET,127.0.0.1:1", "-t", "KT58", "send", "X"}, {}, 3, "Printers of type KT58 do not offer Command Test"},
    // Destructive requests wait for --yes.
    {"key_reset_unconfirmed", {"-p", "2", "key", "do", "reset_printer"}, {}, 2, "add --yes to confirm"},
    {"key_factory_default_unconfirmed", {"-p", "2", "key", "do", "factory_default"}, {}, 2, "add --yes to confirm"},
    {"delete_all_unconfirmed", {"-p", "2", "files", "images", "delete", "--all"}, {}, 2, "add --yes to confirm"},
    // A row keeps its type.
    {"row_type_replaced", {"-p", "2", "-t", "K31", "block", "read"}, {}, 2, "Row 2 holds a printer of type QA; -t K31 cannot change that"},
    {"fleet_type_replaced", {"--all", "-t", "K31", "block", "read"}, {}, 2, "-t K31 does not name the type of rows 2 (QA)"},
    // Port strings the port library cannot take.
    {"malformed_port", {"-p", "NET,host:99999", "-t", "K31", "test"}, {}, 2, "The port string NET,host:99999 cannot be used: not a valid port string.\nPort strings: NET,HOST[:PORT]"},
    {"port_without_baud_rate", {"-p", "COM1", "-t", "K31", "test"}, {}, 2, "cannot be used: baud rate missing or not supported"},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

class RefusalTest : public CliTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusedBeforeAnythingIsSent)
{
    const RefusalCase& refusal = GetParam();
    // The order fixes the row numbers used in the table; swapping these two lines would turn the
    // refusals that name K31 or QA into different ones.
    AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
    QStringList arguments = refusal.arguments;
    if (arguments.contains(QStringLiteral("<file>"))) {
        WriteFileBytes(FilePath(QStringLiteral("block.bin")), refusal.file);
        // Replaces the first placeholder only, which is enough while no row uses more than one.
        arguments.replace(arguments.indexOf(QStringLiteral("<file>")), FilePath(QStringLiteral("block.bin")));
    }
    // Taken just before the run, so the comparison at the end sees a change to the block whatever
    // kind of request caused it.
    const virtualprinter::Block before = PrinterAt(1).parameterBlock();
    const CliRun run = Cli(arguments);
    EXPECT_EQ(run.exitCode, refusal.exitCode) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(refusal.message))) << run.err.toStdString();
    // At most the firmware version was asked (the choice of the K31's dialog depends on it).
    for (const std::string& kind : RequestKinds(PrinterAt(1))) EXPECT_EQ(kind, "version");
    // Stricter than for the K31: the QA may not receive even a version request, also in the rows
    // that address it.
    EXPECT_TRUE(RequestKinds(PrinterAt(2)).empty());
    EXPECT_EQ(PrinterAt(1).parameterBlock(), before);
}

// Gives names such as Cli/RefusalTest.RefusedBeforeAnythingIsSent/wrong_magic, so one row can be
// run by filter.
INSTANTIATE_TEST_SUITE_P(Cli, RefusalTest, ::testing::ValuesIn(RefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The exit statuses that need a printer to answer (or not).
TEST_F(CliTest, PortErrorsAndPrinterFailuresExitWithOne)
{
    const int k31 = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    virtualprinter::Profile silent = ShippedProfile("demo-k31.profile");
    // Set on a copy of the profile before the printer is added, so the first K31 still answers and
    // is free for the checksum case below.
    silent.faults.silence = true;
    const int mute = AddPrinter(QStringLiteral("K31"), silent);

    // The type is given because a port string without one is refused with status 2 before any port
    // is opened; with it, the run gets as far as the connection.
    const CliRun unreachable = Cli({QStringLiteral("-p"), QStringLiteral("NET,127.0.0.1:1"), QStringLiteral("-t"), QStringLiteral("K31"), QStringLiteral("test")});
    EXPECT_EQ(unreachable.exitCode, 1);
    // One message, naming the port and the cause, the code in brackets.
    EXPECT_EQ(unreachable.err, QStringLiteral("tagsmith-cli: The port could not be opened: NET,127.0.0.1:1 \u2013 connection refused (-352)\n"));

    // This printer is in the list but stays silent, so the failure comes from the missing answer.
    // Standard output must stay empty, so that a script does not take anything for a block.
    const CliRun noAnswer = Cli({QStringLiteral("-p"), QString::number(mute), QStringLiteral("block"), QStringLiteral("read")});
    EXPECT_EQ(noAnswer.exitCode, 1);
    EXPECT_TRUE(noAnswer.out.isEmpty()) << noAnswer.out.toStdString();

    // A block the printer sends with a wrong checksum is a failed check.
    virtualprinter::Faults faults;
    faults.corruptBlockChecksum = true;
    // Changes the printer that is already running; the silent one is a separate row and plays no
    // part here.
    PrinterAt(k31).setFaults(faults);
    const CliRun corrupt = Cli({QStringLiteral("-p"), QString::number(k31), QStringLiteral("block"), QStringLiteral("read"), QStringLiteral("-o"), FilePath(QStringLiteral("b.bin"))});
    // The same status as for a block file with a wrong checksum: a failed check counts as 3
    // whether the block comes from disk or from the printer.
    EXPECT_EQ(corrupt.exitCode, 3);
    // A block that failed its check must not be left behind as a file that looks like a backup.
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("b.bin"))));
}

// The language switch changes the messages, also of a usage error.
TEST_F(CliTest, MessagesComeInTheChosenLanguage)
{
    // The same mistake as in the port_without_type row. No printer is added, since the refusal
    // needs none.
    const CliRun russian = Cli({QStringLiteral("-RU"), QStringLiteral("-p"), QStringLiteral("NET,127.0.0.1:1"), QStringLiteral("test")});
    EXPECT_EQ(russian.exitCode, 2);
    EXPECT_TRUE(russian.err.contains(QStringLiteral("Для строки порта нужен тип принтера"))) << russian.err.toStdString();
    const CliRun chinese = Cli({QStringLiteral("-CN"), QStringLiteral("frobnicate")});
    // The expected text has the full-width colon, so an ASCII colon in the translation would not
    // match.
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
    // Two settings in one request, only the second of which is named in the refusal. The block
    // must be unchanged afterwards, so Density may not be written on its own: the request is
    // refused as a whole.
    const CliRun set = Cli({QStringLiteral("-p"), QString::number(row), QStringLiteral("settings"), QStringLiteral("set"),
                            QStringLiteral("Density=3"), QStringLiteral("JudgePaperMode=Label")});
    EXPECT_EQ(set.exitCode, 3) << set.err.toStdString();
    EXPECT_TRUE(set.err.contains(QStringLiteral("JudgePaperMode decides another setting"))) << set.err.toStdString();
    EXPECT_EQ(PrinterAt(row).parameterBlock(), before);
    const CliRun get = Cli({QStringLiteral("--json"), QStringLiteral("-p"), QString::number(row), QStringLiteral("settings"),
                            QStringLiteral("get"), QStringLiteral("JudgePaperMode")});
    EXPECT_EQ(get.exitCode, 0) << get.err.toStdString();
    // Matches the compact JSON text, without a space after the colon; indented output would fail
    // here though the value were the same.
    EXPECT_TRUE(get.out.contains(QStringLiteral("\"readOnly\":true"))) << get.out.toStdString();
}

}  // namespace
}  // namespace clitest
