#include "Fleet.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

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

QStringList ChildArguments(const QStringList& argv, int row)
{
    QStringList arguments;
    bool commandSeen = false;
    for (int i = 0; i < argv.size(); ++i) {
        const QString& argument = argv[i];
        if (!commandSeen) {
            if (argument == u"--rows" || argument == u"--jobs") {
                ++i;
                continue;
            }
            if (argument == u"--all" || argument.startsWith(QLatin1String("--rows=")) || argument.startsWith(QLatin1String("--jobs=")))
                continue;
            // The first word that is no option (nor an option's value) is the command.
            if (!argument.startsWith(u'-')) {
                commandSeen = true;
                arguments << QStringLiteral("-p") << QString::number(row);
            } else if (argument == u"-t" || argument == u"--type") {
                arguments << argument << argv.value(++i);
                continue;
            }
        }
        arguments.append(argument);
    }
    return arguments;
}

namespace {

struct Run {
    int row = 0;
    PrinterListEntry entry;
    std::unique_ptr<QProcess> process;
    QByteArray stdoutRest, stderrRest;
    QByteArray jsonOutput;
    int exitStatus = ExitPortError;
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

QString ResultText(int status)
{
    switch (status) {
        case ExitDone:
            return Text("Cli_ResultDone");
        case ExitPortError:
            return Text("Cli_ResultPortError");
        case ExitUsage:
            return Text("Cli_ResultUsage");
        default:
            return Text("Cli_ResultRefused");
    }
}

}  // namespace

int RunFleet(const Options& options, const QStringList& argv)
{
    const QList<PrinterListEntry> entries = ReadPrinterList();
    QList<int> rows;
    if (options.all) {
        for (int row = 1; row <= entries.size(); ++row) rows.append(row);
    } else if (!ParseRowList(options.rows, entries.size(), rows)) {
        Out().Error(Text("Cli_ErrRows", {options.rows, QString::number(entries.size())}));
        return ExitUsage;
    }
    if (rows.isEmpty()) {
        Out().Error(Text("Cli_ErrRows", {QString(), QString::number(entries.size())}));
        return ExitUsage;
    }
    // Each row keeps its own type: -t may name it but never replace it, so a fleet whose rows are
    // not all of that type is refused before any printer hears of it.
    if (!options.type.isEmpty()) {
        QStringList others;
        for (int row : rows)
            if (entries[row - 1].printerType != options.type) others.append(QStringLiteral("%1 (%2)").arg(row).arg(entries[row - 1].printerType));
        if (!others.isEmpty()) {
            Out().Error(Text("Cli_ErrFleetType", {options.type, others.join(QStringLiteral(", "))}));
            return ExitUsage;
        }
    }

    std::vector<std::unique_ptr<Run>> runs;
    for (int row : rows) {
        auto run = std::make_unique<Run>();
        run->row = row;
        run->entry = entries[row - 1];
        runs.push_back(std::move(run));
    }
    QEventLoop loop;
    size_t next = 0;
    int running = 0;
    std::function<void()> startMore = [&] {
        while (running < options.jobs && next < runs.size() && !Interrupted()) {
            Run& run = *runs[next++];
            run.process = std::make_unique<QProcess>();
            QProcess* process = run.process.get();
            QObject::connect(process, &QProcess::readyReadStandardOutput, [&run, &options] {
                const QByteArray bytes = run.process->readAllStandardOutput();
                if (options.json) {
                    run.jsonOutput += bytes;
                } else {
                    run.stdoutRest += bytes;
                    PassLines(run.stdoutRest, run.row, stdout);
                }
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
                --running;
                startMore();
                if (running == 0) loop.quit();
            });
            QObject::connect(process, &QProcess::errorOccurred, [&, process](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart) return;
                for (auto& candidate : runs)
                    if (candidate->process.get() == process) candidate->finished = true;
                --running;
                startMore();
                if (running == 0) loop.quit();
            });
            ++running;
            process->start(QCoreApplication::applicationFilePath(), ChildArguments(argv, run.row));
        }
    };
    startMore();
    // Ctrl-C reaches the children through the terminal; no new ones start after it.
    QTimer interruptPoll;
    QObject::connect(&interruptPoll, &QTimer::timeout, [&] {
        if (Interrupted() && running == 0) loop.quit();
    });
    interruptPoll.start(100);
    if (running > 0) loop.exec();

    int worst = ExitDone;
    for (auto& run : runs) {
        // Last lines without a line end.
        run->stdoutRest += run->stdoutRest.isEmpty() ? "" : "\n";
        run->stderrRest += run->stderrRest.isEmpty() ? "" : "\n";
        if (!options.json) PassLines(run->stdoutRest, run->row, stdout);
        PassLines(run->stderrRest, run->row, stderr);
        if (!run->finished) run->exitStatus = ExitPortError;
        worst = std::max(worst, run->exitStatus);
        if (options.json) {
            QJsonObject object{{QStringLiteral("row"), run->row},
                               {QStringLiteral("type"), run->entry.printerType},
                               {QStringLiteral("port"), run->entry.portString},
                               {QStringLiteral("exit"), run->exitStatus}};
            // A watch gives several objects: all of them, in order.
            QJsonArray results;
            for (const QByteArray& line : run->jsonOutput.split('\n')) {
                const QJsonDocument document = QJsonDocument::fromJson(line);
                if (document.isObject()) results.append(document.object());
            }
            object.insert(QStringLiteral("result"), results.size() == 1 ? QJsonValue(results.first()) : QJsonValue(results));
            std::fprintf(stdout, "%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
        }
    }
    std::fflush(stdout);
    // The summary: one line per printer, columns lined up; on stderr beside JSON, which stays
    // one object per line on stdout.
    FILE* summary = options.json ? stderr : stdout;
    if (!options.json || !options.quiet) {
        const QStringList header{Text("Cli_SummaryRow"), Text("Cli_SummaryType"), Text("Cli_SummaryPort"), Text("Cli_SummaryResult")};
        QList<QStringList> table{header};
        for (auto& run : runs)
            table.append({QString::number(run->row), run->entry.printerType, run->entry.portString,
                          QString::number(run->exitStatus) + u' ' + ResultText(run->exitStatus)});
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
