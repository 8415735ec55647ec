// One program at a time on a printer's port: a second program (this test program started again
// as a helper) holding a network port's lock file or a serial device (a pseudo terminal) is
// named and waited for; a stale UUCP lock is taken over, a live one is not; claims nest within
// one program; every port string keys a lock file inside the lock folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <pty.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "PortAccess.h"
#include "PortLock.h"
#include "TestMain.h"

namespace {

bool WaitForFile(const QString& path, int ms = 20000)
{
    for (int waited = 0; waited < ms && !QFile::exists(path); waited += 10) QThread::msleep(10);
    return QFile::exists(path);
}

void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// --hold-port PORT FOLDER UUCP: claims PORT, writes FOLDER/ready, waits for FOLDER/go, writes
// FOLDER/releasing and lets go.
int HoldPort(int argc, char** argv)
{
    if (argc != 5) return 2;
    const QString port = QString::fromLocal8Bit(argv[2]), folder = QString::fromLocal8Bit(argv[3]);
    SetUucpLockFolder(QString::fromLocal8Bit(argv[4]));
    if (!ClaimPort(port)) return 3;
    QFile(folder + QStringLiteral("/ready")).open(QIODevice::WriteOnly);
    if (!WaitForFile(folder + QStringLiteral("/go"), 60000)) return 4;
    QFile(folder + QStringLiteral("/releasing")).open(QIODevice::WriteOnly);
    ReleasePortClaim(port);
    return 0;
}

// --try-port PORT WAIT_MS UUCP: 0 when PORT could be claimed within the wait, else 1.
int TryPort(int argc, char** argv)
{
    if (argc != 5) return 2;
    SetUucpLockFolder(QString::fromLocal8Bit(argv[4]));
    SetPortClaimWaitMs(QByteArray(argv[3]).toInt());
    return ClaimPort(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}

const AddTestProgramMode holdPort{"--hold-port", HoldPort};
const AddTestProgramMode tryPort{"--try-port", TryPort};

class PortLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid() && uucp.isValid() && handshake.isValid());
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        SetUucpLockFolder(uucp.path());
        SetPortClaimWaitMs(200);
    }
    void TearDown() override
    {
        SetPortClaimWaitMs(-1);
        SetUucpLockFolder({});
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }

    // A second program holding port until Go().
    void StartHolder(QProcess& holder, const QString& port)
    {
        QFile::remove(handshake.filePath(QStringLiteral("ready")));
        QFile::remove(handshake.filePath(QStringLiteral("go")));
        QFile::remove(handshake.filePath(QStringLiteral("releasing")));
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-port"), port, handshake.path(), uucp.path()});
        ASSERT_TRUE(holder.waitForStarted());
        ASSERT_TRUE(WaitForFile(handshake.filePath(QStringLiteral("ready")))) << holder.readAllStandardError().toStdString();
    }
    void Go() { Touch(handshake.filePath(QStringLiteral("go"))); }
    bool Released() const { return QFile::exists(handshake.filePath(QStringLiteral("releasing"))); }

    // Whether another program could claim port at once.
    int TryElsewhere(const QString& port)
    {
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--try-port"), port, QStringLiteral("0"), uucp.path()});
        EXPECT_TRUE(other.waitForFinished(20000));
        return other.exitCode();
    }

    // How a process of this program is named: its command name, which the kernel keeps to 15
    // characters.
    static QString HolderOf(qint64 pid)
    {
        return QStringLiteral("%1, process %2").arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15)).arg(pid);
    }

    QTemporaryDir runtime, uucp, handshake;
    QByteArray savedRuntime;
};

// Both kinds of lock: our lock file (a network printer, named in two spellings by the two
// programs) and a serial device node (a pseudo terminal, with its UUCP lock file).
TEST_F(PortLockTest, AnotherProgramHoldingThePortIsNamedAndWaitedFor)
{
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const QString pty = QString::fromLocal8Bit(name);
    const struct {
        const char* what;
        QString heldAs, claimedAs;
        QString uucpFile;  // the UUCP lock the holder takes, if any
    } cases[] = {
        {"network printer", QStringLiteral("NET,Printer.Local:9100"), QStringLiteral("net,printer.local"), {}},
        {"serial device", pty + QStringLiteral(",BAUDRATE_9600"), pty + QStringLiteral(",BAUDRATE_115200"),
         uucp.filePath(QStringLiteral("LCK..") + QFileInfo(pty).fileName())},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        QProcess holder;
        StartHolder(holder, test.heldAs);
        const QString holderText = HolderOf(holder.processId());
        if (!test.uucpFile.isEmpty()) {
            QFile lock(test.uucpFile);
            ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
            EXPECT_EQ(lock.readAll(), QByteArray::number(holder.processId()).rightJustified(10, ' ') + '\n');
        }

        QString error;
        EXPECT_FALSE(ClaimPort(test.claimedAs, &error));
        EXPECT_TRUE(error.contains(test.claimedAs)) << error.toStdString();
        EXPECT_TRUE(error.contains(holderText)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("0.2 s"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("--lock-wait"))) << error.toStdString();
        EXPECT_EQ(PortHolder(test.claimedAs), holderText);
        EXPECT_EQ(PortClaimFailureText(test.claimedAs), error);
        EXPECT_EQ(OpenErrorText(kPortClaimedElsewhere, test.claimedAs), error);

        // With time enough, the claim comes once the holder has let go, and not before.
        SetPortClaimWaitMs(20000);
        Go();
        const bool claimed = ClaimPort(test.claimedAs, &error);
        EXPECT_TRUE(claimed) << error.toStdString();
        EXPECT_TRUE(Released());
        EXPECT_TRUE(PortClaimFailureText(test.claimedAs).isEmpty());
        EXPECT_EQ(PortHolder(test.claimedAs), HolderOf(QCoreApplication::applicationPid()));
        if (!test.uucpFile.isEmpty()) {
            QFile lock(test.uucpFile);
            ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
            EXPECT_EQ(lock.readAll().trimmed().toLongLong(), QCoreApplication::applicationPid());
        }
        ReleasePortClaim(test.claimedAs);
        EXPECT_TRUE(PortHolder(test.claimedAs).isEmpty());
        if (!test.uucpFile.isEmpty()) {
            EXPECT_FALSE(QFile::exists(test.uucpFile));
        }
        EXPECT_TRUE(holder.waitForFinished(20000));
        EXPECT_EQ(holder.exitCode(), 0);
        SetPortClaimWaitMs(200);
    }
    ::close(slave);
    ::close(master);
}

// A UUCP lock file whose process is gone is taken over; one of a live process (a terminal
// program that takes no flock) keeps the port from us and names that process.
TEST_F(PortLockTest, StaleUucpLockIsTakenOverALiveOneIsNot)
{
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const QString port = QString::fromLocal8Bit(name) + QStringLiteral(",BAUDRATE_9600");
    const QString lockPath = uucp.filePath(QStringLiteral("LCK..") + QFileInfo(QString::fromLocal8Bit(name)).fileName());
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const struct {
        const char* what;
        qint64 pid;
        bool claimed;
    } cases[] = {{"process gone", gone, true}, {"live process", ::getppid(), false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(QByteArray::number(test.pid).rightJustified(10, ' ') + '\n');
        lock.close();
        QString error;
        EXPECT_EQ(ClaimPort(port, &error), test.claimed) << error.toStdString();
        if (test.claimed) {
            ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
            EXPECT_EQ(lock.readAll(), QByteArray::number(QCoreApplication::applicationPid()).rightJustified(10, ' ') + '\n');
            lock.close();
            ReleasePortClaim(port);
            EXPECT_FALSE(QFile::exists(lockPath));
        } else {
            EXPECT_TRUE(error.contains(QStringLiteral("process %1").arg(test.pid))) << error.toStdString();
            // Not ours to remove.
            EXPECT_TRUE(QFile::exists(lockPath));
        }
    }
    ::close(slave);
    ::close(master);
}

// Claims of one program nest, from any thread: the port stays claimed until the last is given
// back, and only then may another program have it.
TEST_F(PortLockTest, ClaimsNestWithinOneProgram)
{
    const QString port = QStringLiteral("NET,127.0.0.1:9100");
    ASSERT_TRUE(ClaimPort(port));
    {
        ScopedPortClaim nested(QStringLiteral("NET,127.0.0.1"));
        EXPECT_TRUE(nested.Claimed()) << nested.ErrorText().toStdString();
        bool fromThread = false;
        std::thread([&] {
            fromThread = ClaimPort(port);
            if (fromThread) ReleasePortClaim(port);
        }).join();
        EXPECT_TRUE(fromThread);
    }
    EXPECT_EQ(TryElsewhere(port), 1);
    ReleasePortClaim(port);
    EXPECT_EQ(TryElsewhere(port), 0);
    // A release too many changes nothing.
    ReleasePortClaim(port);
    EXPECT_EQ(TryElsewhere(port), 0);
}

// Spellings of one printer share a key; every port string, whatever it holds, keys a lock file
// inside the lock folder.
TEST_F(PortLockTest, PortStringsKeyTheirLock)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } keys[] = {
        {"NET,Printer.Local", "net,printer.local:9100", true},
        {"NET,10.0.0.5:9100", "NET,10.0.0.5:09100", true},
        {"NET,10.0.0.5:9100", "NET,10.0.0.5:9101", false},
        {"NET,[::1]:9100", "NET,[::1]", true},
        {"USB,ABCD:12EF", "usb,abcd:12ef", true},
        {"USB", "USB,abcd:12ef", false},
        {"LPT1", "/dev/lp0", true},
        {"/dev/ttyS0,BAUDRATE_9600", "/dev/ttyS0,BAUDRATE_115200", true},
        {"MEM,a", "MEM,b", false},
    };
    for (const auto& test : keys)
        EXPECT_EQ(PortClaimKey(QString::fromLatin1(test.a)) == PortClaimKey(QString::fromLatin1(test.b)), test.same) << test.a << " " << test.b;

    const QString odd = QStringLiteral("USB,../../escape/..%2F x\u00e9");
    ASSERT_TRUE(ClaimPort(odd));
    const QStringList files = QDir(PortLockFolder()).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    EXPECT_EQ(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("tagsmith")});
    EXPECT_EQ(TryElsewhere(odd), 1);
    ReleasePortClaim(odd);
    EXPECT_EQ(TryElsewhere(odd), 0);
}

// The wait: set for the run, else the user's setting, else five seconds.
TEST_F(PortLockTest, WaitComesFromTheRunThenTheSetting)
{
    QTemporaryDir config;
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    SetPortClaimWaitMs(-1);
    EXPECT_EQ(PortClaimWaitMs(), DefaultPortClaimWaitMs);
    QDir().mkpath(config.filePath(QStringLiteral("tagsmith")));
    QFile settings(config.filePath(QStringLiteral("tagsmith/tagsmith.ini")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Connection]\nPortWaitMs=1234\n");
    settings.close();
    EXPECT_EQ(PortClaimWaitMs(), 1234);
    SetPortClaimWaitMs(0);
    EXPECT_EQ(PortClaimWaitMs(), 0);
    SetPortClaimWaitMs(-1);
    EXPECT_EQ(PortClaimWaitMs(), 1234);
    qputenv("XDG_CONFIG_HOME", savedConfig);
}

}  // namespace
