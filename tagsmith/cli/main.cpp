// tagsmith-cli: every function of the tool from a terminal and from scripts, for one printer
// or a fleet of them. Same units as the windows, no display needed.
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <optional>

#include "AnswerTiming.h"
#include "CliSupport.h"
#include "Commands.h"
#include "Completion.h"
#include "Fleet.h"
#include "IniTexts.h"
#include "PortAccess.h"
#include "PortLock.h"
#include "RequestChecks.h"
#include "mdlGlobal.h"
#include "StartupConfiguration.h"
#include "zemoio.h"

#ifndef TAGSMITH_VERSION
#define TAGSMITH_VERSION "0.0.0"
#endif

namespace {

void TraceToStderr(const char* line, void*) { std::fprintf(stderr, "%s\n", line); }

bool AsksHelp(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument == u"--") break;
        if (argument == u"-h" || argument == u"--help") return true;
    }
    return false;
}

// Words that need no configuration: the version, the help, the completion script.
bool NeedsConfiguration(const QStringList& arguments)
{
    if (arguments.contains(QStringLiteral("--version")) || AsksHelp(arguments)) return false;
    for (const QString& argument : arguments)
        if (argument == u"help" || argument == u"completion") return false;
    return true;
}

// A broken installation is said in words rather than shown as an empty printer list or as raw
// text keys. The first two messages cannot come from the language file, which is what is missing.
int CheckConfiguration()
{
    const QString files = FilesFolder();
    if (!QFileInfo(files).isDir()) {
        std::fprintf(stderr,
                     "tagsmith-cli: the program folder %s has no files/ folder with the configuration "
                     "(TAGSMITH_HOME names the program folder).\n",
                     qUtf8Printable(ProgramFolder()));
        return cli::ExitUsage;
    }
    const QString languageFile = files + LanguageFileName;
    if (!QFileInfo(languageFile).isFile()) {
        std::fprintf(stderr, "tagsmith-cli: the language file %s is missing.\n", qUtf8Printable(languageFile));
        return cli::ExitUsage;
    }
    const QString section = CurLanguageSection();
    if (section.isEmpty() || LangText(QStringLiteral("Cli_ErrNoCommand")).isEmpty()) {
        std::fprintf(stderr, "tagsmith-cli: the language file %s has no texts for the language %s.\n",
                     qUtf8Printable(languageFile), qUtf8Printable(section.isEmpty() ? QStringLiteral("?") : section));
        return cli::ExitUsage;
    }
    for (const QString& name : {PrinterTypeListFileName, CompanyPrinterListFileName}) {
        if (QFileInfo(files + name).isFile()) continue;
        std::fprintf(stderr, "tagsmith-cli: %s\n", qUtf8Printable(cli::Text("Cli_ErrConfigMissing", {files + name})));
        return cli::ExitUsage;
    }
    return cli::ExitDone;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("tagsmith-cli"));
    application.setApplicationVersion(QStringLiteral(TAGSMITH_VERSION));
    const QStringList arguments = application.arguments().mid(1);

    LoadConfiguration(LanguageSectionForArgument(cli::LanguageSwitchOf(arguments)));
    // The shells' completion asks here; an incomplete installation just completes less.
    if (arguments.value(0) == u"__complete") {
        for (const QString& candidate : cli::CompletionCandidates(arguments.mid(1), cli::CompletionTable())) std::printf("%s\n", qUtf8Printable(candidate));
        return cli::ExitDone;
    }
    if (NeedsConfiguration(arguments)) {
        const int configured = CheckConfiguration();
        if (configured != cli::ExitDone) return configured;
    }

    cli::Options options;
    cli::Output output(options);
    cli::SetOutput(&output);
    QString error;
    bool helpAsked = false, versionAsked = false;
    // A usage error: the reason, then the usage on stderr; with --json also an object with
    // "error" and "exit" on stdout, as every other end of a run gives.
    const auto usageError = [&](const QString& text) {
        if (!options.command.isEmpty()) output.Keep(QStringLiteral("command"), options.command);
        if (!text.isEmpty()) output.Error(text);
        if (!options.json) std::fputs(qUtf8Printable(cli::UsageText()), stderr);
        output.Flush(cli::ExitUsage);
        return cli::ExitUsage;
    };
    if (!cli::ParseOptions(arguments, options, error, helpAsked, versionAsked)) return usageError(error);
    if (versionAsked) {
        std::printf("tagsmith-cli %s\n", TAGSMITH_VERSION);
        return cli::ExitDone;
    }
    const cli::CommandInfo* command = options.command.isEmpty() ? nullptr : cli::FindCommand(options.command);
    if (helpAsked && (command || options.command.isEmpty())) {
        std::fputs(qUtf8Printable(command ? cli::CommandHelpText(*command) : cli::UsageText()), stdout);
        return cli::ExitDone;
    }
    if (!command) {
        if (options.command.isEmpty()) return usageError(cli::Text("Cli_ErrNoCommand"));
        cli::UnknownCommand(options.command);
        return usageError({});
    }

    if (options.timeoutMs > 0) SetAnswerTimeoutMs(options.timeoutMs);
    if (options.lockWaitMs >= 0) SetPortClaimWaitMs(options.lockWaitMs);
    SetPortClaimCancel(&cli::Interrupted);

    cli::CliUiServices ui(options.yes);
    SetUiServices(&ui);
    cli::InstallInterruptHandler();
    if (options.verbose) zemo_io_set_trace(TraceToStderr, nullptr, 1);

    int status = cli::ExitDone;
    if (!options.rows.isEmpty() || options.all) {
        if (!command->needsPrinter) {
            output.Keep(QStringLiteral("command"), options.command);
            output.Error(cli::Text("Cli_ErrNoFleet", {options.command}));
            output.Flush(cli::ExitUsage);
            status = cli::ExitUsage;
        } else {
            status = cli::RunFleet(options);
        }
        SetUiServices(nullptr);
        return status;
    }
    output.Keep(QStringLiteral("command"), options.command);
    if (command->needsPrinter) status = cli::SelectPrinter(options);
    // Nothing reaches a printer whose type does not offer the function, nor a destructive
    // request nobody confirmed.
    if (status == cli::ExitDone && command->needsPrinter) status = cli::CheckRequest(options.command, options);
    // The printer is this run's for the whole command: a read, change and write of settings
    // never interleaves with another program's on the same printer.
    std::optional<ScopedPortClaim> claim;
    if (status == cli::ExitDone && command->needsPrinter) {
        claim.emplace(CurPortString);
        if (!claim->Claimed()) {
            output.Error(claim->ErrorText());
            status = cli::ExitPortError;
        }
    }
    if (status == cli::ExitDone) status = command->run(options);
    claim.reset();
    // Whatever the command said of the failure, the user learns why: the printer is gone.
    if (status == cli::ExitPortError && UnpluggedWordsPending()) output.Error(UnpluggedText(CurPortString));
    // Ctrl-C: the command has ended its exchange and released the port.
    if (cli::Interrupted()) status = cli::ExitInterrupted;
    output.Flush(status);
    SetUiServices(nullptr);
    return status;
}
