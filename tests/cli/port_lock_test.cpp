// tagsmith-cli and another program on one printer: the run holds the printer's port for its whole
// command, waits --lock-wait for a program holding it and names that program; a fleet runs rows
// on one port one after the other; --timeout and --lock-wait refuse what is no deadline.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>

#include "PortLock.h"
#include "cli_fixture.h"

namespace clitest {
namespace {

class CliPortLockTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        ASSERT_TRUE(runtime.isValid());
        // The program under test and this one share the lock folder, and no other test sees it.
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", savedRuntime); }

    QTemporaryDir runtime;
    QByteArray savedRuntime;
};

TEST_F(CliPortLockTest, RunWaitsForTheProgramHoldingThePrinterAndNamesIt)
{
    const int row = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    const QString port = printers.back()->port;
    ASSERT_TRUE(ClaimPort(port));
    const CliRun refused = Cli({QStringLiteral("--json"), QStringLiteral("--lock-wait"), QStringLiteral("0.3"), QStringLiteral("-p"),
                                QString::number(row), QStringLiteral("block"), QStringLiteral("read")});
    ReleasePortClaim(port);
    EXPECT_EQ(refused.exitCode, 1) << refused.err.toStdString();
    const QString error = QJsonDocument::fromJson(refused.out.toUtf8()).object().value(QStringLiteral("error")).toString();
    const QString holder = QStringLiteral("cli_tests, process %1").arg(QCoreApplication::applicationPid());
    for (const QString& part : {QStringLiteral("<port1>"), holder, QStringLiteral("0.3 s"), QStringLiteral("--lock-wait")}) {
        EXPECT_TRUE(error.contains(part)) << part.toStdString() << " in " << error.toStdString();
        EXPECT_TRUE(refused.err.contains(part)) << part.toStdString() << " in " << refused.err.toStdString();
    }
    // Not a byte reached the printer while another program had it.
    EXPECT_TRUE(Received(PrinterAt(row)).isEmpty());

    const CliRun free = Cli({QStringLiteral("--lock-wait"), QStringLiteral("0.3"), QStringLiteral("--timeout"), QStringLiteral("800"),
                             QStringLiteral("-p"), QString::number(row), QStringLiteral("block"), QStringLiteral("read")});
    EXPECT_EQ(free.exitCode, 0) << free.err.toStdString();
    // And the run let go of it at its end.
    EXPECT_TRUE(PortHolder(port).isEmpty()) << PortHolder(port).toStdString();
}

// Ctrl-C while the run waits for another program ends the wait at once, not when it is over.
TEST_F(CliPortLockTest, CtrlCEndsTheWaitForTheHolderAtOnce)
{
    const int row = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    const QString port = printers.back()->port;
    ASSERT_TRUE(ClaimPort(port));
    QProcessEnvironment environment = CliEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    const auto run = StartCli({QStringLiteral("--lock-wait"), QStringLiteral("60"), QStringLiteral("-p"), QString::number(row),
                               QStringLiteral("block"), QStringLiteral("read")},
                              environment);
    // Once it takes Ctrl-C itself (its handler is in place; a slow start, as under the
    // sanitizers, must not get the default end instead): the flag then ends the wait whenever
    // the wait begins.
    const auto handlesInterrupt = [&]() -> bool {
        QFile status(QStringLiteral("/proc/%1/status").arg(run->processId()));
        if (!status.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:")) return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGINT - 1)) & 1) != 0;
        return false;
    };
    for (int waited = 0; waited < 20000 && !handlesInterrupt(); waited += 20) QThread::msleep(20);
    ASSERT_TRUE(handlesInterrupt());
    QThread::msleep(200);  // into the wait, as a user would be
    ASSERT_EQ(run->state(), QProcess::Running);
    QElapsedTimer timer;
    timer.start();
    ::kill(static_cast<pid_t>(run->processId()), SIGINT);
    ASSERT_TRUE(run->waitForFinished(10000));
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(run->exitCode(), 130) << run->readAllStandardError().toStdString();
    ReleasePortClaim(port);
    EXPECT_TRUE(Received(PrinterAt(row)).isEmpty());
}

TEST_F(CliPortLockTest, DeadlinesThatAreNoneAreUsageErrors)
{
    const int row = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    const struct {
        QStringList option;
        const char* message;
    } cases[] = {
        {{"--lock-wait", "soon"}, "--lock-wait: \"soon\" is not a number of seconds from 0 to 3600."},
        {{"--lock-wait=-1"}, "--lock-wait: \"-1\" is not a number of seconds from 0 to 3600."},
        {{"--lock-wait", "3600.5"}, "--lock-wait: \"3600.5\" is not a number of seconds from 0 to 3600."},
        {{"--timeout", "5"}, "--timeout: 5 is not a whole number from 10 to 600000."},
        {{"--timeout=1.5"}, "--timeout: \"1.5\" is not a whole number."},
        {{"--timeout"}, "The option --timeout needs a value."},
    };
    for (const auto& test : cases) {
        const CliRun run = Cli(QStringList{QStringLiteral("-p"), QString::number(row), QStringLiteral("detect")} + test.option);
        EXPECT_EQ(run.exitCode, 2) << test.option.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(test.message))) << run.err.toStdString();
    }
    EXPECT_TRUE(Received(PrinterAt(row)).isEmpty());
}

// Two rows on one slow printer, written two ways: with jobs enough and no wait for a lock, they still
// both succeed, because the fleet runs them one after the other (at once, the second would
// find the port held by the first and give up at once).
TEST_F(CliPortLockTest, FleetRunsRowsOnOnePortOneAfterTheOther)
{
    virtualprinter::Profile slow = ShippedProfile("demo-k31.profile");
    slow.faults.delayMs = 150;
    AddPrinter(QStringLiteral("K31"), slow);
    AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    const QString shared = printers[0]->port;
    QString sameTwice = shared;
    sameTwice.replace(QStringLiteral("NET,"), QStringLiteral("net,"));
    {
        QFile list(FilePath(QStringLiteral("files/PrinterList.txt")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write(QStringLiteral("K31|NET|%1\r\nK31|NET|%2\r\nK31|NET|%3\r\n").arg(shared, printers[1]->port, sameTwice).toUtf8());
    }
    const CliRun run = Cli({QStringLiteral("--all"), QStringLiteral("--jobs"), QStringLiteral("3"), QStringLiteral("--lock-wait"), QStringLiteral("0"),
                            QStringLiteral("block"), QStringLiteral("read")});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("tagsmith-cli: Rows 1, 3 share the port <port1>; they run one after the other.")))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("in use by"))) << run.err.toStdString();
    for (int row = 1; row <= 3; ++row) {
        const QStringList lines = run.out.split(u'\n');
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(QStringLiteral("%1 ").arg(row)) && line.endsWith(QStringLiteral("0 done"));
        })) << row
            << "\n"
            << run.out.toStdString();
    }
}

}  // namespace
}  // namespace clitest
