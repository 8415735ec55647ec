#include "Fleet.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

#include "PortLock.h"
#include "PrinterList.h"

namespace cli {

bool ParseRowList(const QString& text, int rowCount, QList<int>& rows)
{
    rows.clear();
    for (const QString& piece : text.split(u',')) {
        const QString first = piece.section(u'-', 0, 0).trimmed();
        const QString last = piece.contains(u'-') ? piece.section(u'-', 1).trimmed() : first;
        bool firstOk = false, lastOk = false;
        const int from = first.toInt(&firstOk), to = last.toInt(&lastOk);
        if (!firstOk || !lastOk || from < 1 || to < from || to > rowCount) return false;
        for (int row = from; row <= to; ++row)
            if (!rows.contains(row)) rows.append(row);
    }
    return !rows.isEmpty();
}

QStringList ChildArguments(const Options& options, int row)
{
    QStringList arguments;
    if (!options.languageSwitch.isEmpty()) arguments << options.languageSwitch;
    if (!options.type.isEmpty()) arguments << QStringLiteral("-t") << options.type;
    if (options.json) arguments << QStringLiteral("--json");
    if (options.quiet) arguments << QStringLiteral("--quiet");
    if (options.verbose) arguments << QStringLiteral("--verbose");
    if (options.yes) arguments << QStringLiteral("--yes");
    if (options.timeoutMs > 0) arguments << QStringLiteral("--timeout") << QString::number(options.timeoutMs);
    if (options.lockWaitMs >= 0) arguments << QStringLiteral("--lock-wait") << QString::number(options.lockWaitMs / 1000.0, 'g', 10);
    // The command's arguments as they were parsed, a "--" in them included.
    arguments << QStringLiteral("-p") << QString::number(row) << options.command;
    return arguments + options.arguments;
}

namespace {

struct Run {
    int row = 0;
    PrinterListEntry entry;
    QString portKey;  // rows reaching one printer share it
    std::unique_ptr<QProcess> process;
    QByteArray stdoutRest, stderrRest;
    int objectsWritten = 0;
    int lastExitWritten = -1;
    int exitStatus = ExitPortError;
    bool started = false;
    bool finished = false;
};

// Writes the whole lines of buffer with the row prefix; keeps a last partial line.
void PassLines(QByteArray& buffer, int row, FILE* stream)
{
    qsizetype end;
    while ((end = buffer.indexOf('\n')) >= 0) {
        std::fprintf(stream, "[%d] %s\n", row, buffer.left(end).constData());
        buffer.remove(0, end + 1);
    }
    std::fflush(stream);
}

// What became of a row's run (or of one round of it): it ran to its end, Ctrl-C ended it, or it
// never started.
QString StateOf(const Run& run, int exitStatus)
{
    if (!run.started) return QStringLiteral("not run");
    if (exitStatus == ExitInterrupted) return QStringLiteral("cancelled");
    return QStringLiteral("finished");
}

QString ResultText(const Run& run)
{
    if (!run.started) return Text("Cli_ResultNotRun");
    switch (run.exitStatus) {
        case ExitDone:
            return Text("Cli_ResultDone");
        case ExitPortError:
            return Text("Cli_ResultPortError");
        case ExitUsage:
            return Text("Cli_ResultUsage");
        case ExitInterrupted:
            return Text("Cli_ResultCancelled");
        default:
            return Text("Cli_ResultRefused");
    }
}

// One line of a fleet's JSON: the row, and one object of its run (null when it gave none). A
// watch gives one per round, each with the round's own exit status.
void WriteRowObject(const Run& run, const QJsonValue& result, int exitStatus)
{
    const QJsonObject object{{QStringLiteral("row"), run.row},
                             {QStringLiteral("type"), run.entry.printerType},
                             {QStringLiteral("port"), run.entry.portString},
                             {QStringLiteral("state"), StateOf(run, exitStatus)},
                             {QStringLiteral("exit"), exitStatus},
                             {QStringLiteral("result"), result}};
    std::fprintf(stdout, "%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

// The complete JSON lines of a run's output, each as a line of the fleet's.
void PassObjects(Run& run)
{
    qsizetype end;
    while ((end = run.stdoutRest.indexOf('\n')) >= 0) {
        const QJsonDocument document = QJsonDocument::fromJson(run.stdoutRest.left(end));
        run.stdoutRest.remove(0, end + 1);
        if (!document.isObject()) continue;
        const QJsonObject result = document.object();
        ++run.objectsWritten;
        run.lastExitWritten = result.value(QStringLiteral("exit")).toInt(ExitPortError);
        WriteRowObject(run, result, run.lastExitWritten);
    }
}

}  // namespace

int RunFleet(const Options& options)
{
    const bool listExists = QFileInfo::exists(PrinterListPath());
    const QList<PrinterListEntry> entries = ReadPrinterList();
    QList<int> rows;
    const auto usageError = [&](const QString& text) {
        Out().Error(text);
        Out().Flush(ExitUsage);
        return int(ExitUsage);
    };
    if (!listExists) return usageError(Text("Cli_ErrNoList", {PrinterListPath()}));
    if (options.all) {
        for (int row = 1; row <= entries.size(); ++row) rows.append(row);
    } else if (!ParseRowList(options.rows, entries.size(), rows)) {
        return usageError(Text("Cli_ErrRows", {options.rows, QString::number(entries.size())}));
    }
    if (rows.isEmpty()) return usageError(Text("Cli_ErrRows", {QString(), QString::number(entries.size())}));
    // Each row keeps its own type: -t may name it but never replace it, so a fleet whose rows are
    // not all of that type is refused before any printer hears of it.
    if (!options.type.isEmpty()) {
        QStringList others;
        for (int row : rows)
            if (entries[row - 1].printerType.compare(options.type, Qt::CaseInsensitive) != 0)
                others.append(QStringLiteral("%1 (%2)").arg(row).arg(entries[row - 1].printerType));
        if (!others.isEmpty()) return usageError(Text("Cli_ErrFleetType", {options.type, others.join(QStringLiteral(", "))}));
    }

    std::vector<std::unique_ptr<Run>> runs;
    for (int row : rows) {
        auto run = std::make_unique<Run>();
        run->row = row;
        run->entry = entries[row - 1];
        run->portKey = PortClaimKey(run->entry.portString);
        runs.push_back(std::move(run));
    }
    // Rows on one printer would only wait for each other's lock, or give up when the other takes
    // longer: they run one after the other, and the user learns that the list names it twice.
    QList<QString> sharedKeys;
    for (const auto& run : runs) {
        if (sharedKeys.contains(run->portKey)) continue;
        QStringList sharing;
        for (const auto& other : runs)
            if (other->portKey == run->portKey) sharing.append(QString::number(other->row));
        if (sharing.size() < 2) continue;
        sharedKeys.append(run->portKey);
        Out().Warning(Text("Cli_WarnSamePort", {sharing.join(QStringLiteral(", ")), run->entry.portString}));
    }
    QEventLoop loop;
    QSet<QString> busyPorts;
    int running = 0;
    std::function<void()> startMore = [&] {
        for (size_t next = 0; next < runs.size() && running < options.jobs && !Interrupted(); ++next) {
            Run& run = *runs[next];
            if (run.started || busyPorts.contains(run.portKey)) continue;
            busyPorts.insert(run.portKey);
            run.process = std::make_unique<QProcess>();
            run.started = true;
            QProcess* process = run.process.get();
            QObject::connect(process, &QProcess::readyReadStandardOutput, [&run, &options] {
                run.stdoutRest += run.process->readAllStandardOutput();
                if (options.json)
                    PassObjects(run);
                else
                    PassLines(run.stdoutRest, run.row, stdout);
            });
            QObject::connect(process, &QProcess::readyReadStandardError, [&run] {
                run.stderrRest += run.process->readAllStandardError();
                PassLines(run.stderrRest, run.row, stderr);
            });
            QObject::connect(process, &QProcess::finished, [&, process](int code, QProcess::ExitStatus how) {
                Run* done = nullptr;
                for (auto& candidate : runs)
                    if (candidate->process.get() == process) done = candidate.get();
                done->exitStatus = how == QProcess::NormalExit ? code : ExitPortError;
                done->finished = true;
                busyPorts.remove(done->portKey);
                --running;
                startMore();
                if (running == 0) loop.quit();
            });
            QObject::connect(process, &QProcess::errorOccurred, [&, process](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart) return;
                for (auto& candidate : runs) {
                    if (candidate->process.get() != process) continue;
                    candidate->finished = true;
                    busyPorts.remove(candidate->portKey);
                }
                --running;
                startMore();
                if (running == 0) loop.quit();
            });
            ++running;
            process->start(QCoreApplication::applicationFilePath(), ChildArguments(options, run.row));
        }
    };
    startMore();
    // Ctrl-C: no new printer starts, and the running ones are asked to stop (a terminal's Ctrl-C
    // reaches them already; a signal to this process alone does not).
    QTimer interruptPoll;
    bool forwarded = false;
    QObject::connect(&interruptPoll, &QTimer::timeout, [&] {
        if (!Interrupted()) return;
        if (!forwarded) {
            forwarded = true;
            for (auto& run : runs)
                if (run->process && !run->finished && run->process->processId() > 0)
                    ::kill(static_cast<pid_t>(run->process->processId()), SIGINT);
        }
        if (running == 0) loop.quit();
    });
    interruptPoll.start(100);
    if (running > 0) loop.exec();

    int worst = ExitDone;
    for (auto& run : runs) {
        // Last lines without a line end.
        run->stdoutRest += run->stdoutRest.isEmpty() ? "" : "\n";
        run->stderrRest += run->stderrRest.isEmpty() ? "" : "\n";
        if (options.json)
            PassObjects(*run);
        else
            PassLines(run->stdoutRest, run->row, stdout);
        PassLines(run->stderrRest, run->row, stderr);
        if (run->started && !run->finished) run->exitStatus = ExitPortError;
        if (run->started) worst = std::max(worst, run->exitStatus);
        // Every row has its line, also one that gave no object or never started, and a watch
        // that Ctrl-C ended says so after its rounds.
        const int exitStatus = run->started ? run->exitStatus : ExitInterrupted;
        if (options.json && (run->objectsWritten == 0 || (exitStatus == ExitInterrupted && run->lastExitWritten != exitStatus)))
            WriteRowObject(*run, QJsonValue(), exitStatus);
    }
    if (Interrupted()) worst = ExitInterrupted;
    std::fflush(stdout);
    // The summary: one line per printer, columns lined up; on stderr beside JSON, which stays
    // one object per line on stdout.
    FILE* summary = options.json ? stderr : stdout;
    if (!options.json || !options.quiet) {
        const QStringList header{Text("Cli_SummaryRow"), Text("Cli_SummaryType"), Text("Cli_SummaryPort"), Text("Cli_SummaryResult")};
        QList<QStringList> table{header};
        for (auto& run : runs)
            table.append({QString::number(run->row), run->entry.printerType, run->entry.portString,
                          run->started ? QString::number(run->exitStatus) + u' ' + ResultText(*run) : ResultText(*run)});
        QList<int> widths(header.size(), 0);
        for (const QStringList& line : table)
            for (int column = 0; column < line.size(); ++column) widths[column] = std::max<int>(widths[column], line[column].size());
        for (const QStringList& line : table) {
            QString text;
            for (int column = 0; column < line.size(); ++column)
                text += column + 1 < line.size() ? line[column].leftJustified(widths[column] + 2) : line[column];
            std::fprintf(summary, "%s\n", qUtf8Printable(text));
        }
        std::fflush(summary);
    }
    return worst;
}

}  // namespace cli
