#include "PortLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "AnswerTiming.h"
#include "IniFile.h"
#include "IniTexts.h"
#include "zemoio.h"

namespace {

// The longest wait a setting may ask for: an hour.
constexpr int kMaximumClaimWaitMs = 3600 * 1000;
// How often a claim looks again while another program holds the port.
constexpr auto kRetryInterval = std::chrono::milliseconds(25);

std::atomic<int> runWaitMs{-1};

std::mutex uucpFolderLock;
QString& UucpFolderOverride()
{
    static QString folder;
    return folder;
}

QString UucpFolder()
{
    std::lock_guard guard(uucpFolderLock);
    return UucpFolderOverride().isEmpty() ? QStringLiteral("/var/lock") : UucpFolderOverride();
}

QByteArray Encoded(const QString& path) { return QFile::encodeName(path); }

// A language text with %1, %2 ... filled in (a holder's name may itself hold a "%").
QString Filled(const QString& key, const QString& fallback, const QStringList& values)
{
    QString text = LangText(key);
    if (text.isEmpty()) text = fallback;
    for (int i = 0; i < values.size(); ++i) text.replace(u'%' + QString::number(i + 1), values[i]);
    return text;
}

QString HolderText(const QString& name, qint64 pid)
{
    return Filled(QStringLiteral("_PortHolder"), QStringLiteral("%1, process %2"),
                  {name.isEmpty() ? QStringLiteral("?") : name, QString::number(pid)});
}

bool ProcessAlive(qint64 pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

QString CommandNameOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

// The processes /proc/locks names as holding a lock (not waiting for one) on the inode; none
// when the file cannot be read. found tells whether it could.
QList<qint64> LockHolders(dev_t device, ino_t inode, bool* readable = nullptr)
{
    QList<qint64> pids;
    QFile file(QStringLiteral("/proc/locks"));
    if (readable) *readable = false;
    if (!file.open(QIODevice::ReadOnly)) return pids;
    if (readable) *readable = true;
    // "1: FLOCK  ADVISORY  WRITE 812 00:05:1234 0 EOF"; a waiter's line has "->" after the number.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[1] == "->") continue;
        const QList<QByteArray> id = fields[5].split(':');
        if (id.size() != 3) continue;
        bool ok1 = false, ok2 = false, ok3 = false;
        const uint major = id[0].toUInt(&ok1, 16), minor = id[1].toUInt(&ok2, 16);
        const qulonglong number = id[2].toULongLong(&ok3);
        if (!ok1 || !ok2 || !ok3 || number != inode || major != ::major(device) || minor != ::minor(device)) continue;
        const qint64 pid = fields[4].toLongLong();
        if (pid > 0 && !pids.contains(pid)) pids.append(pid);
    }
    return pids;
}

// Another process first: a program asking who holds a port it could not claim wants the other.
qint64 FirstHolder(const QList<qint64>& pids)
{
    for (qint64 pid : pids)
        if (pid != ::getpid()) return pid;
    return pids.isEmpty() ? 0 : pids.first();
}

QString HolderFromLocks(const struct stat& status)
{
    const qint64 pid = FirstHolder(LockHolders(status.st_dev, status.st_ino));
    return pid > 0 ? HolderText(CommandNameOf(pid), pid) : QString();
}

// ---- our lock files ------------------------------------------------------------------------

// Whether path is a folder of this user's, made (mode 0700) when missing.
bool OwnFolder(const QString& path)
{
    const QByteArray encoded = Encoded(path);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat status {};
    return ::lstat(encoded.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid();
}

bool MakeLockFolder(const QString& folder)
{
    // Both levels ours: a shared /tmp must not lend us someone else's folder.
    return OwnFolder(QFileInfo(folder).path()) && OwnFolder(folder);
}

// A file name for any port string: plain characters as they are, others as %XX of their UTF-8
// bytes, a digest when that grows too long for a file name.
QString SafeFileName(const QString& key)
{
    QByteArray name;
    for (const char byte : key.toUtf8()) {
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           byte == '-' || byte == '_' || (byte == '.' && !name.isEmpty());
        if (plain)
            name += byte;
        else
            name += '%' + QByteArray::number(static_cast<uchar>(byte), 16).rightJustified(2, '0').toUpper();
    }
    if (name.size() > 180)
        name = "sha256-" + QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(name) + QStringLiteral(".lock");
}

QString LockFilePath(const QString& key) { return PortLockFolder() + u'/' + SafeFileName(key); }

QByteArray OwnHolderLine()
{
    return QByteArray(program_invocation_short_name) + ' ' + QByteArray::number(qint64(::getpid())) + '\n';
}

// The holder our lock file names, when /proc/locks agrees (or cannot say); else the process
// /proc/locks names.
QString HolderOfLockFile(int fd)
{
    char buffer[512];
    const ssize_t count = ::pread(fd, buffer, sizeof buffer - 1, 0);
    const QString content = count > 0 ? QString::fromLocal8Bit(buffer, count).trimmed() : QString();
    const qsizetype space = content.lastIndexOf(u' ');
    const QString name = space > 0 ? content.left(space) : QString();
    const qint64 pid = space > 0 ? content.mid(space + 1).toLongLong() : 0;
    struct stat status {};
    if (::fstat(fd, &status) != 0) return ProcessAlive(pid) ? HolderText(name, pid) : QString();
    bool readable = false;
    const QList<qint64> holders = LockHolders(status.st_dev, status.st_ino, &readable);
    // A process that died left its line behind, and its number may be another program's now.
    if (pid > 0 && (holders.contains(pid) || (!readable && ProcessAlive(pid)))) return HolderText(name, pid);
    const qint64 holder = FirstHolder(holders);
    return holder > 0 ? HolderText(CommandNameOf(holder), holder) : QString();
}

// ---- serial device nodes -------------------------------------------------------------------

QStringList SerialPaths()
{
    QByteArray buffer(64 * 1024, '\0');
    if (zemo_io_list_serial_ports(buffer.data(), static_cast<int32_t>(buffer.size())) <= 0) return {};
    return QString::fromLocal8Bit(buffer.constData()).split(u'\n', Qt::SkipEmptyParts);
}

QString UucpLockPath(const QString& node) { return UucpFolder() + QStringLiteral("/LCK..") + QFileInfo(node).fileName(); }

// The process a UUCP lock file names: ten ASCII digits and a line end, as serial programs write
// it; 0 when the file is missing or names nothing.
qint64 UucpLockPid(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return file.read(64).trimmed().toLongLong();
}

QString HolderOfNode(const QString& node)
{
    struct stat status {};
    if (::stat(Encoded(node).constData(), &status) == 0) {
        const QString holder = HolderFromLocks(status);
        if (!holder.isEmpty()) return holder;
    }
    const qint64 pid = UucpLockPid(UucpLockPath(node));
    return ProcessAlive(pid) ? HolderText(CommandNameOf(pid), pid) : QString();
}

// ---- what a port string locks ----------------------------------------------------------------

struct PortTarget {
    QString key;           // what claims are counted by
    QString node;          // a serial device node: its flock and UUCP lock
    bool nothing = false;  // nothing to lock: COMn with no such port (the open reports it), MEM
};

QString NodeKey(const QString& path)
{
    // A device is the same printer by whatever name (a symbolic link, COMn): its device number
    // says so. No realpath: USB test sandboxes (umockdev) wrap it wrongly.
    struct stat status {};
    const QByteArray native = QFile::encodeName(path);
    if (stat(native.constData(), &status) == 0 && S_ISCHR(status.st_mode))
        return QStringLiteral("char:%1:%2").arg(major(status.st_rdev)).arg(minor(status.st_rdev));
    return QDir::cleanPath(path);
}

QString NetKey(const QString& address)
{
    QString host = address, port;
    if (address.startsWith(u'[')) {
        const qsizetype end = address.indexOf(u']');
        host = address.mid(1, end < 0 ? -1 : end - 1);
        const QString after = end < 0 ? QString() : address.mid(end + 1);
        if (after.startsWith(u':')) port = after.mid(1);
    } else if (address.count(u':') == 1) {
        host = address.section(u':', 0, 0);
        port = address.section(u':', 1);
    }
    host = host.trimmed().toLower();
    port = port.trimmed();
    bool numeric = false;
    const int number = port.toInt(&numeric);
    if (port.isEmpty())
        port = QStringLiteral("9100");
    else if (numeric)
        port = QString::number(number);
    return host.contains(u':') ? QStringLiteral("NET,[%1]:%2").arg(host, port) : QStringLiteral("NET,%1:%2").arg(host, port);
}

// The number of "COM3" or "LPT1"; 0 when head is not that scheme.
int Numbered(const QString& head, const char* scheme)
{
    if (!head.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) return 0;
    bool ok = false;
    const int number = head.mid(3).toInt(&ok);
    return ok && number >= 1 ? number : 0;
}

PortTarget TargetOf(const QString& portString)
{
    const QString text = portString.trimmed();
    const QString head = text.section(u',', 0, 0).trimmed();
    const bool hasRest = text.contains(u',');
    const QString rest = text.section(u',', 1).trimmed();
    PortTarget target;
    // The write-only printer nodes (lp, usblp) are locked by a file of ours named after the node.
    const auto writeOnlyNode = [&](const QString& node) { target.key = NodeKey(node); };
    if (head.compare(QLatin1String("NET"), Qt::CaseInsensitive) == 0) {
        target.key = NetKey(rest);
    } else if (head.compare(QLatin1String("USB"), Qt::CaseInsensitive) == 0) {
        if (rest.startsWith(u'/'))
            writeOnlyNode(rest);
        else
            target.key = rest.isEmpty() ? QStringLiteral("USB") : QStringLiteral("USB,") + rest.toLower();
    } else if (head.compare(QLatin1String("MEM"), Qt::CaseInsensitive) == 0) {
        // An in-process peer: no other program can reach it, so its claims are only counted
        // here (test programs running side by side use the same names).
        target.key = QStringLiteral("MEM,") + rest;
        target.nothing = true;
    } else if (const int com = Numbered(head, "COM")) {
        const QStringList paths = SerialPaths();
        if (com <= paths.size()) {
            target.node = paths[com - 1];
            target.key = NodeKey(target.node);
        } else {
            target.key = QStringLiteral("COM%1").arg(com);
            target.nothing = true;
        }
    } else if (const int lpt = Numbered(head, "LPT")) {
        writeOnlyNode(QStringLiteral("/dev/lp%1").arg(lpt - 1));
    } else if (head.startsWith(u'/') && hasRest) {
        // A device path with line settings is a serial port.
        target.node = head;
        target.key = NodeKey(head);
    } else if (head.startsWith(u'/')) {
        writeOnlyNode(head);
    } else {
        target.key = text;
    }
    return target;
}

// ---- taking a lock once --------------------------------------------------------------------

struct Attempt {
    bool taken = false;
    int fd = -1;       // held open while the claim lasts
    QString uucpPath;  // removed when the claim ends
    QString holder;    // who has it, when not taken
};

Attempt Taken(int fd = -1, const QString& uucpPath = {})
{
    Attempt attempt;
    attempt.taken = true;
    attempt.fd = fd;
    attempt.uucpPath = uucpPath;
    return attempt;
}

Attempt TryLockFile(const QString& key)
{
    Attempt attempt;
    const QString path = LockFilePath(key);
    // No place for a lock: the port is not shared then, and the open goes on.
    if (!MakeLockFolder(QFileInfo(path).path())) return Taken();
    const int fd = ::open(Encoded(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Taken();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) attempt.holder = HolderOfLockFile(fd);
        ::close(fd);
        if (error == EWOULDBLOCK) return attempt;
        return Taken();
    }
    const QByteArray line = OwnHolderLine();
    // Without the line the lock holds all the same; others only cannot name its holder then.
    [[maybe_unused]] const bool named = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, line.constData(), line.size(), 0) == line.size();
    return Taken(fd);
}

// The UUCP lock file of node: true when it is ours now (or the folder takes none); false with
// the holder when a live process has it.
bool TakeUucpLock(const QString& node, QString& path, QString& holder)
{
    const QString folder = UucpFolder();
    if (::access(Encoded(folder).constData(), W_OK) != 0) return true;
    const QString lockPath = UucpLockPath(node);
    const QByteArray encoded = Encoded(lockPath);
    for (int round = 0; round < 2; ++round) {
        const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const QByteArray line = QByteArray::number(qint64(::getpid())).rightJustified(10, ' ') + '\n';
            const bool written = ::write(fd, line.constData(), line.size()) == line.size();
            ::close(fd);
            if (!written) {
                ::unlink(encoded.constData());
                return true;
            }
            path = lockPath;
            return true;
        }
        if (errno != EEXIST) return true;
        const qint64 pid = UucpLockPid(lockPath);
        if (pid == ::getpid()) {
            // Left by a claim of ours that ended without removing it.
            path = lockPath;
            return true;
        }
        if (ProcessAlive(pid)) {
            holder = HolderText(CommandNameOf(pid), pid);
            return false;
        }
        // Stale: its process is gone (or it names none).
        ::unlink(encoded.constData());
    }
    return true;
}

Attempt TrySerialNode(const QString& node)
{
    Attempt attempt;
    const int fd = ::open(Encoded(node).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Opened exclusively by another program (TIOCEXCL): busy. Anything else the open reports.
        if (errno != EBUSY) return Taken();
        attempt.holder = HolderOfNode(node);
        return attempt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) attempt.holder = HolderOfNode(node);
        ::close(fd);
        if (error == EWOULDBLOCK) return attempt;
        return Taken();
    }
    QString uucpPath;
    if (!TakeUucpLock(node, uucpPath, attempt.holder)) {
        ::close(fd);
        return attempt;
    }
    return Taken(fd, uucpPath);
}

// ---- this process's claims -----------------------------------------------------------------

struct Claim {
    std::mutex acquiring;  // one thread takes the lock; the others then only count
    int count = 0;
    int fd = -1;
    bool lockFile = false;
    QString uucpPath;
};

std::mutex claimsLock;
QHash<QString, std::shared_ptr<Claim>>& Claims()
{
    static QHash<QString, std::shared_ptr<Claim>> claims;
    return claims;
}
QHash<QString, QString>& Failures()
{
    static QHash<QString, QString> failures;
    return failures;
}

std::shared_ptr<Claim> ClaimOf(const QString& key, bool make)
{
    std::lock_guard guard(claimsLock);
    auto found = Claims().find(key);
    if (found != Claims().end()) return *found;
    if (!make) return nullptr;
    return *Claims().insert(key, std::make_shared<Claim>());
}

QString SecondsText(int ms) { return QString::number(ms / 1000.0, 'g', 6); }

QString FailureText(const QString& portString, const QString& holder, int waitMs)
{
    const QString seconds = SecondsText(waitMs);
    if (holder.isEmpty())
        return Filled(QStringLiteral("_Err_PortClaimedUnknown"),
                      QStringLiteral("%1 is in use by another program; waited %2 s for it. tagsmith-cli --lock-wait "
                                     "SECONDS (or PortWaitMs in [Connection] of %3) sets the wait."),
                      {portString, seconds, UserSettingsFile()});
    return Filled(QStringLiteral("_Err_PortClaimed"),
                  QStringLiteral("%1 is in use by %2; waited %3 s for it. tagsmith-cli --lock-wait SECONDS (or "
                                 "PortWaitMs in [Connection] of %4) sets the wait."),
                  {portString, holder, seconds, UserSettingsFile()});
}

}  // namespace

QString PortClaimKey(const QString& portString) { return TargetOf(portString).key; }

QString PortLockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return runtime + QStringLiteral("/tagsmith/locks");
    return QStringLiteral("/tmp/tagsmith-%1/locks").arg(::getuid());
}

void SetUucpLockFolder(const QString& folder)
{
    std::lock_guard guard(uucpFolderLock);
    UucpFolderOverride() = folder;
}

int PortClaimWaitMs()
{
    const int set = runWaitMs.load();
    if (set >= 0) return set;
    bool ok = false;
    const int stored = IniFile::Read(UserSettingsFile(), QStringLiteral("Connection"), QStringLiteral("PortWaitMs")).trimmed().toInt(&ok);
    return ok && stored >= 0 ? std::min(stored, kMaximumClaimWaitMs) : DefaultPortClaimWaitMs;
}

void SetPortClaimWaitMs(int ms) { runWaitMs = ms < 0 ? -1 : std::min(ms, kMaximumClaimWaitMs); }

namespace {
std::atomic<bool (*)()> claimWaitCancel{nullptr};
bool ClaimWaitCancelled()
{
    bool (*cancelled)() = claimWaitCancel.load();
    return cancelled && cancelled();
}
}  // namespace

void SetPortClaimCancel(bool (*cancelled)()) { claimWaitCancel = cancelled; }

bool ClaimPort(const QString& portString, QString* errorText)
{
    const PortTarget target = TargetOf(portString);
    const std::shared_ptr<Claim> claim = ClaimOf(target.key, true);
    std::lock_guard acquiring(claim->acquiring);
    if (claim->count > 0) {
        ++claim->count;
        return true;
    }
    const int waitMs = PortClaimWaitMs();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    QString holder;
    for (;;) {
        const Attempt attempt = target.nothing          ? Taken()
                                : target.node.isEmpty() ? TryLockFile(target.key)
                                                        : TrySerialNode(target.node);
        if (attempt.taken) {
            claim->count = 1;
            claim->fd = attempt.fd;
            claim->lockFile = target.node.isEmpty();
            claim->uucpPath = attempt.uucpPath;
            std::lock_guard guard(claimsLock);
            Failures().remove(target.key);
            return true;
        }
        holder = attempt.holder;
        const auto now = std::chrono::steady_clock::now();
        // Ctrl-C ends the wait for another program at once, not when the wait is over.
        if (now >= deadline || ClaimWaitCancelled()) break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kRetryInterval, deadline - now));
    }
    const QString text = FailureText(portString.trimmed(), holder, waitMs);
    {
        std::lock_guard guard(claimsLock);
        Failures().insert(target.key, text);
    }
    if (errorText) *errorText = text;
    return false;
}

void ReleasePortClaim(const QString& portString)
{
    const std::shared_ptr<Claim> claim = ClaimOf(TargetOf(portString).key, false);
    if (!claim) return;
    std::lock_guard acquiring(claim->acquiring);
    if (claim->count <= 0 || --claim->count > 0) return;
    if (!claim->uucpPath.isEmpty()) {
        // Only our own: a lock another program made after ours was taken away stays.
        if (UucpLockPid(claim->uucpPath) == ::getpid()) ::unlink(Encoded(claim->uucpPath).constData());
        claim->uucpPath.clear();
    }
    if (claim->fd >= 0) {
        // Our line goes with the lock, so nobody is named as holding a port that is free.
        [[maybe_unused]] const bool emptied = claim->lockFile && ::ftruncate(claim->fd, 0) == 0;
        ::close(claim->fd);
        claim->fd = -1;
    }
}

QString PortHolder(const QString& portString)
{
    const PortTarget target = TargetOf(portString);
    if (target.nothing) return {};
    if (!target.node.isEmpty()) return HolderOfNode(target.node);
    const int fd = ::open(Encoded(LockFilePath(target.key)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {};
    const QString holder = HolderOfLockFile(fd);
    ::close(fd);
    return holder;
}

QString PortClaimFailureText(const QString& portString)
{
    const QString key = TargetOf(portString).key;
    std::lock_guard guard(claimsLock);
    return Failures().value(key);
}

ScopedPortClaim::ScopedPortClaim(const QString& port) : port_(port) { claimed_ = ClaimPort(port_, &errorText_); }

ScopedPortClaim::~ScopedPortClaim()
{
    if (claimed_) ReleasePortClaim(port_);
}
