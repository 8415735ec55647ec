// tagsmith-cli as a Linux command: options before or after the command, "--", extra words and
// numbers refused, help that finds things, one JSON shape per command, the printer list edited
// from the command line, Ctrl-C, the progress line, the shell completion, and the man page,
// --help and README in step with the command table.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <csignal>

#include "Commands.h"
#include "Progress.h"
#include "cli_fixture.h"

namespace clitest {
namespace {

// Runs the built tagsmith-cli as a separate process against virtual printers and judges it by exit
// code, stdout, stderr and the bytes the printers took in. Runs that end by themselves go through
// Cli; a watch, which has no end of its own, goes through Start and InterruptAfter. JsonOf and
// KeysOf turn output into objects and key sets, so that two runs can be compared by shape while
// their values differ. Text that is no JSON object becomes an empty object, whose fields read as
// empty. The progress line and the command table are tested by direct calls, without a process.
QJsonObject JsonOf(const QString& out) { return QJsonDocument::fromJson(out.trimmed().toUtf8()).object(); }

QSet<QString> KeysOf(const QJsonObject& object)
{
    // Only the top-level names are gathered. A nested object counts as one key, so a test that
    // cares about its shape has to call this again on the inner object.
    QSet<QString> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.insert(it.key());
    return keys;
}

// Adds to the fixture what a run without an end needs: the caller owns the process, interrupts it
// through InterruptAfter, and can then read its exit code.
class CommandLineTest : public CliTest {
protected:
    // A run that goes on until it is interrupted; its environment as Cli's.
    std::unique_ptr<QProcess> Start(const QStringList& arguments) { return StartCli(arguments, CliEnvironment()); }

    // Reads stdout until it has lines lines, then sends Ctrl-C; all stdout after the end.
    QByteArray InterruptAfter(QProcess& process, int lines)
    {
        // The ten seconds apply to each wait, not to the loop as a whole. The wait also fails when
        // the process ends, so the loop can stop with fewer lines than asked for; it can equally
        // hold more, since a read takes whatever has arrived.
        QByteArray out;
        while (out.count('\n') < lines && process.waitForReadyRead(10000)) out += process.readAllStandardOutput();
        // A process that already ended has no id, and kill(0) would interrupt this test's group.
        EXPECT_GT(process.processId(), 0) << out.toStdString();
        // EXPECT_GT records a failure but carries on, so the id has to be tested again before the
        // signal is sent.
        if (process.processId() > 0) ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        EXPECT_TRUE(process.waitForFinished(20000));
        // Lines written between the last read and the end, such as a row's final state after the
        // interrupt, are only picked up here.
        return out + process.readAllStandardOutput();
    }
};

TEST_F(CommandLineTest, GlobalOptionsStandBeforeOrAfterTheCommand)
{
    const int row = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    const QString p = QString::number(row);
    // All six say the same thing: detect on this row, with JSON output. They vary the place of the
    // global options and the form of the value: apart (-p 1), joined (-p1) and with an equals sign
    // (--printer=1). The last also gives the type in lower case.
    const QList<QStringList> spellings = {
        {"--json", "-p", p, "detect"},
        {"detect", "-p", p, "--json"},
        {"-p", p, "detect", "--json"},
        {"detect", "--printer=" + p, "--json"},
        {"--json", "detect", "-p" + p},
        {"detect", "--json", "-t", "k31", "-p", p},
    };
    for (const QStringList& arguments : spellings) {
        const CliRun run = Cli(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments.join(u' ').toStdString() << run.err.toStdString();
        EXPECT_EQ(JsonOf(run.out).value(QStringLiteral("language")).toString(), QStringLiteral("TSPL")) << run.out.toStdString();
    }
    // "--" ends the options: data that begins with "-" goes out as typed.
    const CliRun data = Cli({QStringLiteral("-p"), p, QStringLiteral("send"), QStringLiteral("--"), QStringLiteral("--json")});
    EXPECT_EQ(data.exitCode, 0) << data.err.toStdString();
    // The transcript belongs to the printer and runs on over all the commands above, so only its
    // end can be compared with the data sent.
    EXPECT_TRUE(Eventually([&] { return Received(PrinterAt(row)).endsWith("--json"); })) << Received(PrinterAt(row)).toStdString();
    // Had the word after "--" been taken as the option, a JSON object would stand on stdout; the
    // plain form of send prints nothing there.
    EXPECT_TRUE(data.out.isEmpty()) << data.out.toStdString();
}

TEST_F(CommandLineTest, ExtraWordsAndWordsThatAreNoNumbersAreUsageErrors)
{
    const int row = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    const QString p = QString::number(row);
    // Three groups: a word too many, an unknown option, and a value that is no whole number. "2x"
    // shows that a number with a tail is refused as a whole and not read as 2. The rows on port 1
    // have no printer behind them, so their message shows that the words are checked before a
    // failed connection is reported.
    const struct {
        QStringList arguments;
        const char* message;
    } refusals[] = {
        {{"-p", p, "test", "extra"}, "Unexpected argument: extra"},
        {{"-p", p, "detect", "x"}, "Unexpected argument: x"},
        {{"-p", p, "info", "x"}, "Unexpected argument: x"},
        {{"list", "x"}, "Unexpected argument: x"},
        {{"types", "x"}, "Unexpected argument: x"},
        {{"-p", p, "function", "config-page", "x"}, "Unexpected argument: x"},
        {{"-p", p, "print-test", "a", "b"}, "Unexpected argument: b"},
        {{"-p", p, "test", "--bogus"}, "Unknown option: --bogus"},
        {{"-p", p, "print-test", "Hello", "--width", "abc"}, "--width: \"abc\" is not a whole number"},
        {{"-p", p, "print-test", "Hello", "--height=2x"}, "--height: \"2x\" is not a whole number"},
        {{"-p", p, "send", "x", "--read", "many"}, "--read: \"many\" is not a whole number"},
        {{"-p", "NET,127.0.0.1:1", "-t", "QA", "status", "--watch", "soon"}, "--watch: \"soon\" is not a whole number"},
        {{"--all", "--jobs", "four", "detect"}, "--jobs: \"four\" is not a whole number"},
        {{"-p", "NET,127.0.0.1:1", "-t", "TVK9", "files", "fonts", "print", "A", "--width", "wide"}, "--width: \"wide\" is not a whole number"},
    };
    for (const auto& refusal : refusals) {
        const CliRun run = Cli(refusal.arguments);
        EXPECT_EQ(run.exitCode, 2) << refusal.message;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(refusal.message))) << run.err.toStdString();
    }
    // Looked at once after all the runs: a single byte sent by any refused command on this row
    // would show up here.
    EXPECT_TRUE(Received(PrinterAt(row)).isEmpty());
}

TEST_F(CommandLineTest, ALabelSizeOutsideItsRangeIsCorrectedAndSaidSo)
{
    const int row = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    // One value lies above its range and one below, so both ends are tried: 500 comes down to 48
    // and 3 goes up to 10. Unlike a word that is no number, this does not stop the run.
    const CliRun run = Cli({QStringLiteral("-p"), QString::number(row), QStringLiteral("print-test"), QStringLiteral("Hi"),
                            QStringLiteral("--width"), QStringLiteral("500"), QStringLiteral("--height"), QStringLiteral("3")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("--width 500 is outside 10 to 48; 48 is used."))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("--height 3 is outside 10 to 210; 10 is used."))) << run.err.toStdString();
    // The job itself must carry the corrected size, not only the message; SIZE 48 mm,10 mm is the
    // pair after both corrections.
    EXPECT_TRUE(Eventually([&] { return Received(PrinterAt(row)).contains("SIZE 48 mm,10 mm"); })) << Received(PrinterAt(row)).toStdString();
}

TEST_F(CommandLineTest, HelpFindsCommandsAndNamesTheNearestForASlip)
{
    const CliRun list = Cli({QStringLiteral("help")});
    EXPECT_EQ(list.exitCode, 0);
    for (const cli::CommandInfo* command : cli::AllCommands()) {
        // Each command needs a line of its own: two spaces, the name, at least one space, then
        // exactly its summary up to the line's end. Both texts are escaped because names hold
        // hyphens and summaries may hold characters with a meaning in a pattern.
        const QRegularExpression line(QStringLiteral("\n  %1 +%2\n").arg(QRegularExpression::escape(QString::fromLatin1(command->name)), QRegularExpression::escape(cli::CommandSummary(*command))));
        EXPECT_TRUE(line.match(list.out).hasMatch()) << command->name;
    }
    // With --json the usage is a field of the one object.
    const CliRun json = Cli({QStringLiteral("help"), QStringLiteral("status"), QStringLiteral("--json")});
    // The usage text moves from plain stdout into a field, so output under --json still parses as
    // a single object.
    EXPECT_TRUE(JsonOf(json.out).value(QStringLiteral("usage")).toString().contains(QStringLiteral("status [--watch SECONDS]"))) << json.out.toStdString();
    const CliRun one = Cli({QStringLiteral("help"), QStringLiteral("download")});
    EXPECT_EQ(one.exitCode, 0);
    for (const char* kind : {"font", "library", "image", "firmware", "package"})
        EXPECT_TRUE(one.out.contains(QStringLiteral("download %1 FILE").arg(QLatin1String(kind)))) << one.out.toStdString();

    const int row = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    const QString p = QString::number(row);
    // Each row holds a word close to a known one, and each kind of name is tried: command, help
    // topic, setting, printer type and function. In "printtostp=3" only the part before the equals
    // sign is the name, and case plays no part in finding PrintToStop. "K3l" ends in a letter
    // where K31 has a digit.
    const struct {
        QStringList arguments;
        const char* message;
    } slips[] = {
        {{"tset"}, "Unknown command: tset. Did you mean test?"},
        {{"help", "setings"}, "Did you mean settings?"},
        {{"-p", p, "settings", "get", "Densty"}, "have no setting Densty. Did you mean Density?"},
        {{"-p", p, "settings", "set", "printtostp=3"}, "Did you mean PrintToStop?"},
        {{"-p", "NET,127.0.0.1:1", "-t", "K3l", "test"}, "Unknown printer type: K3l. Did you mean K31?"},
        {{"-p", p, "function", "config-pge"}, "Did you mean config-page?"},
    };
    for (const auto& slip : slips) {
        const CliRun run = Cli(slip.arguments);
        // A suggestion is only a hint: the command is still refused with the exit code of a usage
        // error, and nothing is run in its place.
        EXPECT_EQ(run.exitCode, 2) << slip.message;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(slip.message))) << run.err.toStdString();
    }
    // Type names are taken in any case, and keep the list's spelling.
    const CliRun lower = Cli({QStringLiteral("--json"), QStringLiteral("-p"), printers.front()->port, QStringLiteral("-t"), QStringLiteral("k31"),
                              QStringLiteral("detect")});
    EXPECT_EQ(lower.exitCode, 0) << lower.err.toStdString();
    // The type was typed as k31 beside a bare port string; the answer must show K31, the spelling
    // of the list.
    EXPECT_EQ(JsonOf(lower.out).value(QStringLiteral("printer")).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("K31"));
}

TEST_F(CommandLineTest, TypesListsLanguageConnectionsAndFunctions)
{
    const CliRun run = Cli({QStringLiteral("--json"), QStringLiteral("types")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Keyed by type name, so the expectations below do not depend on the order in which the
    // command lists them.
    QMap<QString, QJsonObject> types;
    for (const QJsonValue& type : JsonOf(run.out).value(QStringLiteral("types")).toArray())
        types.insert(type.toObject().value(QStringLiteral("type")).toString(), type.toObject());
    // Both sides are needed: a function wrongly offered fails just as a missing one does. An entry
    // is compared as a whole string, so "function module-test" has to be listed in exactly these
    // words.
    const struct {
        const char* type;
        const char* language;
        QStringList offered;
        QStringList notOffered;
    } expectations[] = {
        {"K31", "TSPL", {"block", "settings", "send", "function module-test"}, {"status", "key", "download package"}},
        {"QA", "asked", {"status", "key", "download package", "files images", "settings"}, {"block", "download firmware"}},
        {"K31P", "TSPL", {"download firmware", "settings"}, {"block", "download package"}},
        {"B5", "CPCL", {"send"}, {"status"}},
        {"TMR", "ESC", {"send"}, {"function label-learning"}},
    };
    for (const auto& expected : expectations) {
        // A type that is missing from the output gives an empty object here, and the language
        // check that follows then fails and names the type.
        const QJsonObject type = types.value(QString::fromLatin1(expected.type));
        EXPECT_EQ(type.value(QStringLiteral("language")).toString(), QString::fromLatin1(expected.language)) << expected.type;
        EXPECT_EQ(type.value(QStringLiteral("connections")).toArray().size(), 4) << expected.type;
        const QJsonArray functions = type.value(QStringLiteral("functions")).toArray();
        for (const QString& function : expected.offered) EXPECT_TRUE(functions.contains(function)) << expected.type << " " << function.toStdString();
        for (const QString& function : expected.notOffered) EXPECT_FALSE(functions.contains(function)) << expected.type << " " << function.toStdString();
    }
    // Every type of the company printer list, none more.
    const QStringList company = QString::fromUtf8(FileBytes(FilePath(QStringLiteral("files/CompanyPrinterList_Label.txt"))))
                                    .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Comparing sets catches a difference in either direction: a type of the company list that is
    // not shown, and a shown type that is not in the list.
    EXPECT_EQ(QSet<QString>(types.keyBegin(), types.keyEnd()), QSet<QString>(company.begin(), company.end()));
}

TEST_F(CommandLineTest, UsageErrorsInJsonAreAnObjectWithErrorAndExit)
{
    // The four cases are an unknown option, an unknown command, no command at all, and an extra
    // word with --json standing after the command. In each the output has to be JSON although the
    // command line as a whole was refused.
    for (const QStringList& arguments : QList<QStringList>{{"--json", "--bogus"}, {"--json", "tset"}, {"--json"}, {"list", "--json", "x"}}) {
        const CliRun run = Cli(arguments);
        EXPECT_EQ(run.exitCode, 2);
        const QJsonObject object = JsonOf(run.out);
        // The default of -1 keeps a missing or non-numeric field from looking like a real exit
        // code.
        EXPECT_EQ(object.value(QStringLiteral("exit")).toInt(-1), 2) << run.out.toStdString();
        EXPECT_FALSE(object.value(QStringLiteral("error")).toString().isEmpty()) << run.out.toStdString();
    }
}

TEST_F(CommandLineTest, ARunThatFailsHasTheShapeOfOneThatWorked)
{
    const int ready = AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
    // A second row on a port nobody listens on.
    const int gone = AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
    // AddPrinter has already written this row with its working port, so the port is changed in
    // memory and the list written again. The virtual printer stays up, but no row leads to it any
    // more. back() is the row just added, so this must come before any further AddPrinter.
    printers.back()->port = QStringLiteral("NET,127.0.0.1:1");
    WriteList();
    // Every command here has to succeed on the ready printer, because its answer is the pattern
    // for the failed run.
    const QList<QStringList> commands = {{"test"}, {"detect"}, {"info"}, {"status"}, {"settings", "get"}, {"send", "--hex", "1B 21 3F"}};
    for (const QStringList& command : commands) {
        const CliRun worked = Cli(QStringList{QStringLiteral("--json"), QStringLiteral("-p"), QString::number(ready)} + command);
        const CliRun failed = Cli(QStringList{QStringLiteral("--json"), QStringLiteral("-p"), QString::number(gone)} + command);
        EXPECT_EQ(worked.exitCode, 0) << command.join(u' ').toStdString() << worked.err.toStdString();
        EXPECT_NE(failed.exitCode, 0) << command.join(u' ').toStdString();
        // Only the key names are compared: a script can look up the same fields whether or not the
        // printer answered, while the values naturally differ.
        EXPECT_EQ(KeysOf(JsonOf(failed.out)), KeysOf(JsonOf(worked.out))) << failed.out.toStdString() << worked.out.toStdString();
    }
}

TEST_F(CommandLineTest, StatusExitsThreeOnAFaultAndEveryReadingHasOneShape)
{
    const int ready = AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
    const int open = AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
    std::array<uint8_t, virtualprinter::kStatusSize> status{};
    status[17] = 0x20;  // cover open
    PrinterAt(open).setStatus(status);
    const CliRun fine = Cli({QStringLiteral("--json"), QStringLiteral("-p"), QString::number(ready), QStringLiteral("status")});
    const CliRun fault = Cli({QStringLiteral("--json"), QStringLiteral("-p"), QString::number(open), QStringLiteral("status")});
    EXPECT_EQ(fine.exitCode, 0) << fine.err.toStdString();
    // A fault is a finished reading, not a failed run: it has its own exit code, 3, and the object
    // is as complete as that of a printer without a fault.
    EXPECT_EQ(fault.exitCode, 3) << fault.err.toStdString();
    EXPECT_EQ(JsonOf(fault.out).value(QStringLiteral("fault")).toBool(), true);
    EXPECT_EQ(JsonOf(fault.out).value(QStringLiteral("conditionCodes")).toArray(), QJsonArray{QStringLiteral("cover_open")});
    // The reading without a fault sets the shape that the fault, the watch rounds and the fleet
    // rows below are measured against.
    const QSet<QString> shape = KeysOf(JsonOf(fine.out));
    EXPECT_EQ(KeysOf(JsonOf(fault.out)), shape);

    // Every round of a watch, and every row of a fleet watching, has that shape too.
    auto watch = Start({QStringLiteral("--json"), QStringLiteral("-p"), QString::number(ready), QStringLiteral("status"), QStringLiteral("--watch"), QStringLiteral("1")});
    // trimmed() drops the last line break first. Without that, split would give an empty last
    // piece, which parses to an object without keys and fails the shape check.
    const QList<QByteArray> rounds = InterruptAfter(*watch, 2).trimmed().split('\n');
    // 130 is the shell convention for an end by Ctrl-C: 128 plus 2, the number of SIGINT.
    EXPECT_EQ(watch->exitCode(), 130);
    // At least two, not exactly two: another round may be printed before the interrupt arrives.
    ASSERT_GE(rounds.size(), 2);
    for (const QByteArray& round : rounds) EXPECT_EQ(KeysOf(QJsonDocument::fromJson(round).object()), shape) << round.toStdString();

    const CliRun fleet = Cli({QStringLiteral("--json"), QStringLiteral("--all"), QStringLiteral("status")});
    // One row with a fault is enough to make the whole fleet run end with 3, although the other
    // row is fine.
    EXPECT_EQ(fleet.exitCode, 3);
    const QList<QString> lines = fleet.out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 2) << fleet.out.toStdString();
    for (const QString& line : lines) {
        const QJsonObject row = JsonOf(line);
        // A fleet wraps each row's answer: the outer object says which row it is and how it ended,
        // and the object a single run would print sits under "result".
        EXPECT_EQ(KeysOf(row), (QSet<QString>{"row", "type", "port", "state", "exit", "result"})) << line.toStdString();
        EXPECT_EQ(KeysOf(row.value(QStringLiteral("result")).toObject()), shape) << line.toStdString();
        // The expected code is chosen by the row number in the line itself, so the rows may arrive
        // in either order: row 1 (ready) gives 0 and row 2 (open) gives 3.
        EXPECT_EQ(row.value(QStringLiteral("exit")).toInt(), row.value(QStringLiteral("row")).toInt() == open ? 3 : 0);
    }
}

TEST_F(CommandLineTest, SetEchoesWhatWasWrittenAndVerifyReadsTheKeyBack)
{
    const int k31 = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    const int qa = AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
    const CliRun block = Cli({QStringLiteral("-p"), QString::number(k31), QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("density=4"),
                              QStringLiteral("ReprintWhenError=off")});
    EXPECT_EQ(block.exitCode, 0) << block.err.toStdString();
    // The name was typed as "density" and comes back as "Density": the echo uses the setting's own
    // spelling, in the order the settings were given.
    EXPECT_TRUE(block.out.startsWith(QStringLiteral("Density=4\nReprintWhenError=off\n"))) << block.out.toStdString();
    const CliRun keys = Cli({QStringLiteral("--json"), QStringLiteral("-p"), QString::number(qa), QStringLiteral("settings"), QStringLiteral("set"),
                             QStringLiteral("Density=12")});
    EXPECT_EQ(keys.exitCode, 0) << keys.err.toStdString();
    const QJsonArray written = JsonOf(keys.out).value(QStringLiteral("settings")).toArray();
    ASSERT_EQ(written.size(), 1) << keys.out.toStdString();
    EXPECT_EQ(written[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Density"));
    // The value is a JSON string. Were it the number 12, toString() would give an empty text and
    // the check would fail.
    EXPECT_EQ(written[0].toObject().value(QStringLiteral("value")).toString(), QStringLiteral("12"));

    // The printer keeps a value it does not know: the read-back finds it out, with or without --verify.
    const CliRun kept = Cli({QStringLiteral("-p"), QString::number(qa), QStringLiteral("key"), QStringLiteral("set"), QStringLiteral("density=99"),
                             QStringLiteral("--verify")});
    EXPECT_EQ(kept.exitCode, 3);
    // The 12 is what the settings command above left in this printer, so these steps must stay in
    // this order.
    EXPECT_TRUE(kept.err.contains(QStringLiteral("density: 99 was written, but the printer reads back 12."))) << kept.err.toStdString();
    const CliRun taken = Cli({QStringLiteral("--json"), QStringLiteral("-p"), QString::number(qa), QStringLiteral("key"), QStringLiteral("set"),
                              QStringLiteral("density=5")});
    EXPECT_EQ(taken.exitCode, 0) << taken.err.toStdString();
    // The whole object is compared, so an extra field fails too. This run has no --verify, yet it
    // carries the read-back.
    EXPECT_EQ(JsonOf(taken.out).value(QStringLiteral("keys")).toObject().value(QStringLiteral("density")).toObject(),
              (QJsonObject{{QStringLiteral("value"), QStringLiteral("5")}, {QStringLiteral("readBack"), QStringLiteral("5")}, {QStringLiteral("verified"), true}}));
}

TEST_F(CommandLineTest, ThePrinterListIsChangedAsThePrinterManagerDoes)
{
    // No printer is added in this test, and SetUp has removed the list, so the program folder
    // starts without one.
    const QString path = FilePath(QStringLiteral("files/PrinterList.txt"));
    const CliRun missing = Cli({QStringLiteral("list")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("does not exist"))) << missing.err.toStdString();
    // Asking for a row by number without a list is a usage error as well, not a failed connection.
    EXPECT_EQ(Cli({QStringLiteral("-p"), QStringLiteral("1"), QStringLiteral("test")}).exitCode, 2);

    // A list in UTF-8 with byte-order mark, as one with characters beyond the ANSI code page is.
    WriteFileBytes(path, QByteArray("\xEF\xBB\xBF") + "K31|NET|NET,\xE5\x8D\xB0.example:9100\r\n");
    // The steps build on each other. Row 1 is the NET printer; the first two adds make rows 2 (QA)
    // and 3 (K31 on COM3). The next three are refused: "|" separates the fields of a row, K99 is
    // no known type, and NET lacks an address. The edits then find a row by its port string and by
    // its number. Removing row 1 leaves two rows, so 7 is out of range, and the last edit names
    // nothing to change.
    const struct {
        QStringList arguments;
        int exitCode;
    } steps[] = {
        {{"list", "add", "qa", "USB"}, 0},
        {{"list", "add", "K31", "COM3,BAUDRATE_9600"}, 0},
        {{"list", "add", "K31", "NET,a|b"}, 2},
        {{"list", "add", "K99", "USB"}, 2},
        {{"list", "add", "K31", "NET"}, 2},
        {{"list", "edit", "COM3,BAUDRATE_9600", "--port", "COM4,BAUDRATE_115200"}, 0},
        {{"list", "edit", "2", "--type", "qb"}, 0},
        {{"list", "remove", "1"}, 0},
        {{"list", "remove", "7"}, 2},
        {{"list", "edit", "1"}, 2},
    };
    for (const auto& step : steps) {
        const CliRun run = Cli(step.arguments);
        EXPECT_EQ(run.exitCode, step.exitCode) << step.arguments.join(u' ').toStdString() << run.err.toStdString();
    }
    // The bytes are compared to show that refused steps left no trace, that lines end in CR LF,
    // and that the byte-order mark stays although the one row that went beyond ASCII is gone. "qb"
    // was stored as QB.
    EXPECT_EQ(FileBytes(path), QByteArray("\xEF\xBB\xBF") + "QB|USB|USB\r\nK31|COM|COM4,BAUDRATE_115200\r\n");
    const CliRun shown = Cli({QStringLiteral("list")});
    EXPECT_EQ(shown.out, QStringLiteral("1\tQB\tUSB\tUSB\n2\tK31\tCOM\tCOM4,BAUDRATE_115200\n"));
}

TEST_F(CommandLineTest, CtrlCEndsAFleetWithUnstartedRowsNotRun)
{
    for (int i = 0; i < 3; ++i) AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
    // With one job at a time, the endless watch on row 1 holds the only place, so rows 2 and 3
    // cannot have started when the interrupt comes.
    auto fleet = Start({QStringLiteral("--json"), QStringLiteral("--all"), QStringLiteral("--jobs"), QStringLiteral("1"), QStringLiteral("status"),
                        QStringLiteral("--watch"), QStringLiteral("1")});
    const QList<QByteArray> lines = InterruptAfter(*fleet, 1).trimmed().split('\n');
    EXPECT_EQ(fleet->exitCode(), 130);
    // A row can print several lines, so its states are kept as a list in the order of output; the
    // last one tells how the row ended.
    QMap<int, QStringList> states;
    for (const QByteArray& line : lines) {
        const QJsonObject row = QJsonDocument::fromJson(line).object();
        states[row.value(QStringLiteral("row")).toInt()].append(row.value(QStringLiteral("state")).toString());
    }
    EXPECT_TRUE(states[1].contains(QStringLiteral("finished"))) << states[1].join(u',').toStdString();
    // Each completed round reports "finished"; the interrupt then adds one closing line for the
    // row that was running.
    EXPECT_EQ(states[1].last(), QStringLiteral("cancelled"));
    EXPECT_EQ(states[2], QStringList{QStringLiteral("not run")});
    EXPECT_EQ(states[3], QStringList{QStringLiteral("not run")});
    // The printer's port was closed before the end: it takes the next run at once.
    EXPECT_EQ(Cli({QStringLiteral("-p"), QStringLiteral("1"), QStringLiteral("status")}).exitCode, 0);
}

TEST(ProgressLine, FitsTheTerminalAndGivesWayToIt)
{
    for (int columns : {8, 20, 40, 60, 80, 200}) {
        const QString line = cli::ProgressLine(42, 420, 1000, 12.5, columns);
        // One column stays free, since a line that fills the last column can make a terminal wrap,
        // and the next redraw would then start on a new line.
        EXPECT_LE(line.size(), columns - 1) << columns;
        // Below 20 columns only the length is promised; at 8 the percentage may be left out.
        if (columns >= 20) EXPECT_TRUE(line.contains(QStringLiteral("42%"))) << line.toStdString();
    }
    EXPECT_TRUE(cli::ProgressLine(42, 420, 1000, 12.5, 80).startsWith(u'['));
    EXPECT_TRUE(cli::ProgressLine(42, 420, 1000, 12.5, 80).contains(QStringLiteral("12.5 KB/s")));
    // As room shrinks the bar goes before the percentage: at 25 columns there is no bracket, yet
    // the loop above demands 42% from 20 columns on.
    EXPECT_FALSE(cli::ProgressLine(42, 420, 1000, 12.5, 25).contains(u'['));
}

TEST_F(CommandLineTest, BashCompletesFromTheCommandTable)
{
    // The order matters for the cases below: row 1 is the K31 and row 2 the QA, and "-p " has to
    // offer exactly these two numbers.
    AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
    const CliRun script = Cli({QStringLiteral("completion"), QStringLiteral("bash")});
    ASSERT_EQ(script.exitCode, 0);
    WriteFileBytes(FilePath(QStringLiteral("completion.bash")), script.out.toUtf8());
    WriteFileBytes(FilePath(QStringLiteral("label.bmp")), "BM");
    // A trailing space means that a new word begins, so all its choices are offered. Setting names
    // end in "=" after set, where a value follows, but not after get. "<dir>" stands for the
    // program folder, whose path is known only at run time.
    const struct {
        const char* line;
        QStringList expected;
    } cases[] = {
        {"sta", {"status"}},
        {"--js", {"--json"}},
        {"-p ", {"1", "2"}},
        {"-p 1 settings set Dens", {"Density="}},
        {"-p 2 settings get BTN", {"BTName"}},
        {"status --wa", {"--watch"}},
        {"files f", {"fonts"}},
        {"files images ", {"list", "print", "delete"}},
        {"key do factory_d", {"factory_default"}},
        {"help comp", {"completion"}},
        {"-p 1 download image <dir>/lab", {"<dir>/label.bmp"}},
    };
    for (const auto& row : cases) {
        QString line = QStringLiteral("tagsmith-cli ") + QString::fromUtf8(row.line).replace(QStringLiteral("<dir>"), home.path());
        QStringList expected = row.expected;
        expected.replaceInStrings(QStringLiteral("<dir>"), home.path());
        // The program is the one built here: the script asks the program that the line names.
        line.replace(0, QStringLiteral("tagsmith-cli").size(), QStringLiteral(TAGSMITH_CLI));
        QProcess bash;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAGSMITH_HOME"), home.path());
        // The line travels in the environment, so its spaces and special characters need no
        // quoting inside the script text.
        environment.insert(QStringLiteral("LINE"), line);
        bash.setProcessEnvironment(environment);
        // Sets by hand the variables bash fills in when Tab is pressed, then calls the completion
        // function. read drops a trailing blank, so an empty word is added when the line ends in
        // one: for "tagsmith-cli -p " the words are the program, "-p" and "", and COMP_CWORD is 2.
        // The argument after the script text becomes $0 and the completion file $1.
        bash.start(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("-c"),
                                            QStringLiteral("source \"$1\"; COMP_LINE=$LINE; COMP_POINT=${#LINE}; read -r -a COMP_WORDS <<< \"$LINE\"; "
                                                           "[[ $LINE == *' ' ]] && COMP_WORDS+=(''); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                                                           "_tagsmith_cli; printf '%s\\n' \"${COMPREPLY[@]}\""),
                                            QStringLiteral("bash"), FilePath(QStringLiteral("completion.bash"))});
        ASSERT_TRUE(bash.waitForFinished(30000));
        // printf writes one blank line when there are no completions; skipping empty parts turns
        // that into an empty list.
        const QStringList got = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(got, expected) << row.line << "\n"
                                 << bash.readAllStandardError().toStdString();
    }
}

// The command table is the one source: the man page, --help and the README's command-line
// section name every command and each of its options.
TEST(CommandTable, ManPageHelpAndReadmeAreInStep)
{
    QFile manFile(QStringLiteral(TAGSMITH_SOURCE_DIR "tagsmith/cli/tagsmith-cli.1"));
    QFile readmeFile(QStringLiteral(TAGSMITH_SOURCE_DIR "README.md"));
    ASSERT_TRUE(manFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(readmeFile.open(QIODevice::ReadOnly));
    const QString man = QString::fromUtf8(manFile.readAll());
    const QString readme = QString::fromUtf8(readmeFile.readAll());
    // Names as they read: the man page writes a "-" as "\-" outside quotes.
    const QString commandsSection =
        man.section(QStringLiteral(".SH COMMANDS"), 1).section(QStringLiteral("\n.SH "), 0, 0).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    // Cuts out one section: all that follows the heading, then only what comes before the next
    // heading. A heading that is not found gives an empty text.
    const QString optionsSection =
        man.section(QStringLiteral(".SH OPTIONS"), 1).section(QStringLiteral("\n.SH "), 0, 0).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    const QString readmeSection = readme.section(QStringLiteral("## The command line"), 1).section(QStringLiteral("\n## "), 0, 0);
    // An absent section stops the test at once, rather than giving one failure for each command
    // and option.
    ASSERT_FALSE(commandsSection.isEmpty());
    ASSERT_FALSE(readmeSection.isEmpty());
    // An option as a word of its own: "-o" is not the "-o" of "no-op".
    const auto Names = [](const QString& text, const QString& option) {
        // The characters on both sides must be neither word characters nor hyphens. So "-p" is not
        // found inside "--printer", nor "--read" inside "--ready".
        return QRegularExpression(QStringLiteral("(?<![\\w-])%1(?![\\w-])").arg(QRegularExpression::escape(option))).match(text).hasMatch();
    };
    QStringList names;
    for (const cli::CommandInfo* command : cli::AllCommands()) {
        const QString name = QString::fromLatin1(command->name);
        names.append(name);
        // The name must open a tagged paragraph, in bold and possibly quoted, and be followed by a
        // space, a quote or a line end. A mention in running text or a longer name with the same
        // beginning does not count.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\n\\.TP\n\\.BI? \"?%1[ \"\n]").arg(QRegularExpression::escape(name))).match(commandsSection).hasMatch())
            << "man page lacks the command " << command->name;
        EXPECT_TRUE(readmeSection.contains(QStringLiteral("`%1`").arg(name))) << "README lacks the command " << command->name;
        EXPECT_TRUE(cli::CommandHelpText(*command).contains(name));
        // The options field is one string separated by spaces; an entry may carry "=" and more
        // after its name, and only the part before it is looked up.
        for (const QString& option : QString::fromLatin1(command->options).split(u' ', Qt::SkipEmptyParts)) {
            const QString optionName = option.section(u'=', 0, 0);
            EXPECT_TRUE(Names(commandsSection, optionName))
                << "man page lacks " << optionName.toStdString() << " of " << command->name;
            EXPECT_TRUE(QString::fromLatin1(command->help).contains(optionName)) << "help lacks " << optionName.toStdString() << " of " << command->name;
        }
    }
    // And name no command the table lacks.
    const QRegularExpression entry(QStringLiteral("\n\\.TP\n\\.BI? \"?([a-z][a-z-]*)"));
    // The reverse direction: every tagged paragraph in the section that starts with a lower-case
    // word is taken as a command and must be in the table. The capture ends at the first character
    // that is neither a letter nor a hyphen, so arguments after the name are left out.
    for (auto match = entry.globalMatch(commandsSection); match.hasNext();) {
        const QString name = match.next().captured(1);
        EXPECT_TRUE(names.contains(name)) << "man page has a command the table lacks: " << name.toStdString();
    }
    // Global options belong to no single command, so they are looked up in the OPTIONS section and
    // in the general usage text instead.
    for (const QString& option : QString::fromLatin1(cli::GlobalOptions).split(u' ', Qt::SkipEmptyParts)) {
        const QString name = option.section(u'=', 0, 0);
        EXPECT_TRUE(Names(optionsSection, name)) << name.toStdString();
        EXPECT_TRUE(cli::UsageText().contains(name)) << name.toStdString();
    }
}

}  // namespace
}  // namespace clitest
