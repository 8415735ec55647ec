// The command line itself: help for every command, the version, the exchange trace, the watch
// that Ctrl-C ends, the port list as JSON.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>

#include "cli_fixture.h"

namespace clitest {
namespace {

TEST_F(CliTest, EveryCommandHasItsHelp)
{
    for (const char* command : {"ports", "list", "types", "test", "detect", "info", "status", "function", "settings", "block", "key",
                                "send", "print-test", "download", "files", "help", "completion"}) {
        // Help is asked for in both orders, as in list --help and -h list, and both must print the
        // usage of that command, not the general one.
        for (const QStringList& arguments : {QStringList{QString::fromLatin1(command), QStringLiteral("--help")},
                                             QStringList{QStringLiteral("-h"), QString::fromLatin1(command)}}) {
            const CliRun run = Cli(arguments);
            EXPECT_EQ(run.exitCode, 0) << command;
            EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: tagsmith-cli [options] ") + QString::fromLatin1(command)))
                << run.out.toStdString();
        }
    }
    const CliRun general = Cli({QStringLiteral("--help")});
    EXPECT_EQ(general.exitCode, 0);
    EXPECT_TRUE(general.out.contains(QStringLiteral("Exit status: 0 done, 1 port or printer error, 2 usage error")));
    // Only the start is compared, so a new version number does not break the test.
    const CliRun version = Cli({QStringLiteral("--version")});
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("tagsmith-cli "))) << version.out.toStdString();
}

TEST_F(CliTest, VerboseTracesTheExchangeInHex)
{
    const int row = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    // The argument holds backslashes and letters, not control characters; the command turns them
    // into the 0d 0a that ends the traced bytes.
    const CliRun run = Cli({QStringLiteral("-v"), QStringLiteral("-p"), QString::number(row), QStringLiteral("send"),
                            QStringLiteral("ZZZGETVERSION\\r\\n"), QStringLiteral("--read"), QStringLiteral("8")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("5a 5a 5a 47 45 54 56 45 52 53 49 4f 4e 0d 0a"))) << run.err.toStdString();
    // The 8 after --read is an upper limit: this printer answers with three bytes and the command
    // still succeeds. The trace goes to the error output, so the standard output holds the data
    // alone.
    EXPECT_TRUE(run.err.contains(QStringLiteral("3 read: 01 02 03"))) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("01 02 03\n"));
}

TEST_F(CliTest, WatchRepeatsUntilInterrupted)
{
    const int row = AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
    // Started directly instead of through Cli, because the signal must reach the program while it
    // is still running.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the program at the fixture's own folder, so that it finds the printer just added and
    // not the user's list.
    environment.insert(QStringLiteral("TAGSMITH_HOME"), home.path());
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TAGSMITH_CLI), {QStringLiteral("--json"), QStringLiteral("-p"), QString::number(row),
                                                 QStringLiteral("status"), QStringLiteral("--watch"), QStringLiteral("1")});
    ASSERT_TRUE(process.waitForStarted());
    // Each round prints one line, so two line ends mean two complete rounds. The loop also stops
    // when nothing arrives for 5 seconds or the program ends.
    QByteArray out;
    // Two rounds, then Ctrl-C.
    while (out.count('\n') < 2 && process.waitForReadyRead(5000)) out += process.readAllStandardOutput();
    // A process that already ended has no id, and kill(0) would interrupt this test's own group.
    ASSERT_GT(process.processId(), 0) << out.toStdString();
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(10000));
    // Takes what was printed between the last read and the end.
    out += process.readAllStandardOutput();
    // Ended by Ctrl-C, as shells report it.
    EXPECT_EQ(process.exitCode(), 130);
    // Trimmed first, as the final line end would otherwise give an empty last line that is not
    // JSON.
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_GE(lines.size(), 2);
    for (const QByteArray& line : lines) {
        // Each line is parsed by itself, so an interrupted round may not leave half a line behind.
        const QJsonObject round = QJsonDocument::fromJson(line).object();
        EXPECT_EQ(round.value(QStringLiteral("conditions")).toArray(), QJsonArray{QStringLiteral("Ready")}) << line.toStdString();
        EXPECT_FALSE(round.value(QStringLiteral("time")).toString().isEmpty());
    }
}

TEST_F(CliTest, PortListIsJsonWithTheFieldsOfEachPort)
{
    const CliRun run = Cli({QStringLiteral("--json"), QStringLiteral("ports")});
    EXPECT_EQ(run.exitCode, 0);
    const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8()).object();
    // The array must be there even on a machine without ports; it may then be empty, and the loop
    // has nothing to check.
    ASSERT_TRUE(object.value(QStringLiteral("ports")).isArray()) << run.out.toStdString();
    for (const QJsonValue& port : object.value(QStringLiteral("ports")).toArray()) {
        const QString kind = port.toObject().value(QStringLiteral("kind")).toString();
        // The ports are those of the machine running the test, so only the form of each entry can
        // be checked, not its values.
        EXPECT_TRUE(kind == QLatin1String("COM") || kind == QLatin1String("LPT") || kind == QLatin1String("USB")) << kind.toStdString();
        EXPECT_FALSE(port.toObject().value(QStringLiteral("node")).toString().isEmpty());
    }
}

}  // namespace
}  // namespace clitest
