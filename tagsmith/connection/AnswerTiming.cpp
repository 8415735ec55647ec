/*
 * Works out how long a wait for a printer's answer may last and remembers, per port string, how
 * earlier waits ended. The run's deadline comes from the value set for the run, else from the
 * setting cached out of the settings file, else from the default. Callers take a wait from
 * AnswerWaitMs and report its outcome through NoteAnswer or NoteSilence, which shapes later waits
 * on that port. The two deadlines are atomics, while the port table is guarded by one mutex.
 */
#include "AnswerTiming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <mutex>

#include "IniFile.h"
#include "IniTexts.h"

namespace {

// Once the printer has answered slower than the deadline allows, a wait lasts this many times
// its slowest answer and the margin more.
constexpr int kSlowestAnswerFactor = 2;
constexpr int kAnswerMarginMs = 150;
// Requests in a row without any answer after which a printer that never answered is taken as
// answering nothing.
constexpr int kSilentRequestsForNothing = 2;

// 0 means no deadline was set for this run, so the setting decides.
std::atomic<int> runTimeoutMs{0};
// The setting as read at the first wait of the run (0: not yet read): every wait asks for the
// deadline, and reading the settings file each time cost a download a stat per block. The
// printer manager's OK stores it here as it writes it.
std::atomic<int> settingTimeoutMs{0};

// A port without an entry reads as these defaults: never answered, no silence counted.
struct PortTiming {
    bool answered = false;
    int slowestAnswerMs = 0;
    int silentInARow = 0;
    int lastSilentWaitMs = 0;
};

std::mutex timingLock;
// Callers hold timingLock for as long as they use the returned reference.
QHash<QString, PortTiming>& Timings()
{
    static QHash<QString, PortTiming> timings;
    return timings;
}

int Clamped(int milliseconds) { return std::clamp(milliseconds, MinimumAnswerTimeoutMs, MaximumAnswerTimeoutMs); }

// A missing, non-numeric, zero or negative value gives the default; any other is clamped, so a
// stored 5 becomes 10.
int ReadSettingTimeoutMs()
{
    bool ok = false;
    const int stored = IniFile::Read(UserSettingsFile(), QStringLiteral("Connection"), QStringLiteral("AnswerTimeoutMs"))
                           .trimmed()
                           .toInt(&ok);
    return ok && stored > 0 ? Clamped(stored) : DefaultAnswerTimeoutMs;
}

// The value read is at least the minimum of 10, which keeps 0 free to mean "not yet read".
int SettingTimeoutMs()
{
    int setting = settingTimeoutMs.load();
    if (setting == 0) {
        setting = ReadSettingTimeoutMs();
        settingTimeoutMs = setting;
    }
    return setting;
}

}  // namespace

QString UserSettingsFile()
{
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset, so the path does not depend on the working
    // directory.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) folder = QDir::homePath() + QStringLiteral("/.config");
    return folder + QStringLiteral("/tagsmith/tagsmith.ini");
}

int AnswerTimeoutMs()
{
    const int set = runTimeoutMs.load();
    return set > 0 ? set : SettingTimeoutMs();
}

void SetAnswerTimeoutMs(int milliseconds) { runTimeoutMs = milliseconds <= 0 ? 0 : Clamped(milliseconds); }

bool StoreAnswerTimeoutSetting(int milliseconds)
{
    const QString path = UserSettingsFile();
    QByteArray content;
    {
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly)) content = existing.readAll();
    }
    // Keeps every other line of the file as it stands; only the one value changes.
    const QByteArray line = "AnswerTimeoutMs=" + QByteArray::number(Clamped(milliseconds));
    QList<QByteArray> lines = content.split('\n');
    // The file's closing newline splits off an empty last element; left in, it would add a blank
    // line on each save. An empty or absent file ends up as an empty list here.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    int section = -1;
    int key = -1;
    int sectionEnd = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray trimmed = lines[i].trimmed();
        if (trimmed.startsWith('[')) {
            if (section >= 0 && sectionEnd < 0) sectionEnd = i;
            if (trimmed.toLower() == "[connection]") section = i;
        } else if (section >= 0 && sectionEnd < 0 && trimmed.toLower().startsWith("answertimeoutms")) {
            // The whole name is compared, since the prefix test also lets through longer keys that
            // start the same way.
            const QByteArray name = trimmed.left(trimmed.indexOf('=')).trimmed().toLower();
            if (name == "answertimeoutms") key = i;
        }
    }
    if (key >= 0) {
        lines[key] = line;
    } else if (section >= 0) {
        // The new line goes just before the next section's header, or at the end of the file, so
        // that it still belongs to [Connection].
        lines.insert(sectionEnd >= 0 ? sectionEnd : lines.size(), line);
    } else {
        lines.append("[Connection]");
        lines.append(line);
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    // QSaveFile replaces the old file only on commit, so a failed save leaves the previous
    // settings in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(lines.join('\n') + '\n');
    if (!file.commit()) return false;
    // Updated only after the commit, so later waits use the new value without reading the file
    // again; a deadline set for the run still wins.
    settingTimeoutMs = Clamped(milliseconds);
    return true;
}

int AnswerWaitMs(const QString& portString, int pauseMs)
{
    // Fetched before the lock is taken, so a first read of the settings file does not hold up
    // other ports.
    const int timeout = AnswerTimeoutMs();
    int wait = timeout;
    {
        std::lock_guard guard(timingLock);
        const auto found = Timings().constFind(portString);
        if (found != Timings().constEnd() && found->answered)
            wait = std::max(timeout, std::min(found->slowestAnswerMs * kSlowestAnswerFactor + kAnswerMarginMs,
                                              MaximumAnswerTimeoutMs));
    }
    // With a deadline of 1500, a slowest answer of 1000 gives 2 * 1000 + 150 = 2150, while one of
    // 500 gives 1150 and the wait stays 1500. The maximum caps only this growth; a longer pause
    // still wins.
    return std::max(wait, std::max(pauseMs, 0));
}

// Ends the run of silent requests but keeps lastSilentWaitMs; the slowest answer only ever grows
// until a reset.
void NoteAnswer(const QString& portString, int elapsedMs)
{
    std::lock_guard guard(timingLock);
    PortTiming& timing = Timings()[portString];
    timing.answered = true;
    timing.slowestAnswerMs = std::max(timing.slowestAnswerMs, std::clamp(elapsedMs, 0, MaximumAnswerTimeoutMs));
    timing.silentInARow = 0;
}

void NoteSilence(const QString& portString, int waitedMs)
{
    std::lock_guard guard(timingLock);
    PortTiming& timing = Timings()[portString];
    ++timing.silentInARow;
    timing.lastSilentWaitMs = std::max(waitedMs, 0);
}

int SilentRequests(const QString& portString)
{
    std::lock_guard guard(timingLock);
    return Timings().value(portString).silentInARow;
}

// One answer makes this false until ResetAnswerTiming, however many silent requests follow.
bool AnswersNothing(const QString& portString)
{
    std::lock_guard guard(timingLock);
    const PortTiming timing = Timings().value(portString);
    return !timing.answered && timing.silentInARow >= kSilentRequestsForNothing;
}

int LastSilentWaitMs(const QString& portString)
{
    std::lock_guard guard(timingLock);
    return Timings().value(portString).lastSilentWaitMs;
}

// Leaves the deadline set by SetAnswerTimeoutMs in force; only the cached setting is read anew.
void ResetAnswerTiming()
{
    std::lock_guard guard(timingLock);
    Timings().clear();
    settingTimeoutMs = 0;
}

QString NoAnswerWords(int waitedMs)
{
    const QString text = LangText(QStringLiteral("_Err_NoAnswerWithin"));
    const QString words = text.isEmpty() ? QStringLiteral("no answer within %1 ms; a slow printer may need --timeout") : text;
    return QString(words).replace(QStringLiteral("%1"), QString::number(waitedMs));
}
