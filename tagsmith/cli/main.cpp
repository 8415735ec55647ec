// tagsmith-cli: every function of the tool from a terminal and from scripts, for one printer
// or a fleet of them. Same units as the windows, no display needed.
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "CliSupport.h"
#include "Commands.h"
#include "Fleet.h"
#include "IniTexts.h"
#include "PortAccess.h"
#include "RequestChecks.h"
#include "mdlGlobal.h"
#include "StartupConfiguration.h"
#include "zemoio.h"

#ifndef TAGSMITH_VERSION
#define TAGSMITH_VERSION "0.0.0"
#endif

namespace {

void TraceToStderr(const char* line, void*) { std::fprintf(stderr, "%s\n", line); }

// The language switch may stand anywhere before the command; the messages about the rest of the
// command line already need it.
QString LanguageSwitch(const QStringList& argv)
{
    for (const QString& argument : argv) {
        if (!argument.startsWith(u'-')) break;
        if (!LanguageSectionForArgument(argument).isEmpty()) return argument;
    }
    return {};
}

bool AsksHelp(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("-h")) || arguments.contains(QStringLiteral("--help"));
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

    LoadConfiguration(LanguageSectionForArgument(LanguageSwitch(arguments)));
    if (!arguments.contains(QStringLiteral("--version")) && !AsksHelp(arguments)) {
        const int configured = CheckConfiguration();
        if (configured != cli::ExitDone) return configured;
    }

    cli::Options options;
    cli::Output output(options);
    cli::SetOutput(&output);
    QString error;
    bool helpAsked = false, versionAsked = false;
    if (!cli::ParseOptions(arguments, options, error, helpAsked, versionAsked)) {
        output.Error(error);
        std::fputs(qUtf8Printable(cli::UsageText()), stderr);
        return cli::ExitUsage;
    }
    if (versionAsked) {
        std::printf("tagsmith-cli %s\n", TAGSMITH_VERSION);
        return cli::ExitDone;
    }
    const cli::CommandInfo* command = options.command.isEmpty() ? nullptr : cli::FindCommand(options.command);
    if (helpAsked || (command && AsksHelp(options.arguments))) {
        std::fputs(qUtf8Printable(command ? QStringLiteral("Usage: tagsmith-cli [options] ") + QString::fromLatin1(command->help)
                                          : cli::UsageText()),
                   stdout);
        return cli::ExitDone;
    }
    if (!command) {
        output.Error(options.command.isEmpty() ? cli::Text("Cli_ErrNoCommand") : cli::Text("Cli_ErrUnknownCommand", {options.command}));
        std::fputs(qUtf8Printable(cli::UsageText()), stderr);
        return cli::ExitUsage;
    }

    cli::CliUiServices ui(options.yes);
    SetUiServices(&ui);
    cli::InstallInterruptHandler();
    if (options.verbose) zemo_io_set_trace(TraceToStderr, nullptr, 1);

    int status = cli::ExitDone;
    if (!options.rows.isEmpty() || options.all) {
        if (!command->needsPrinter) {
            output.Error(cli::Text("Cli_ErrNoFleet", {options.command}));
            status = cli::ExitUsage;
        } else {
            status = cli::RunFleet(options, arguments);
        }
        SetUiServices(nullptr);
        return status;
    }
    output.Object().insert(QStringLiteral("command"), options.command);
    if (command->needsPrinter) status = cli::SelectPrinter(options);
    // Nothing reaches a printer whose type does not offer the function, nor a destructive
    // request nobody confirmed.
    if (status == cli::ExitDone && command->needsPrinter) status = cli::CheckRequest(options.command, options);
    if (status == cli::ExitDone) status = command->run(options);
    // Whatever the command said of the failure, the user learns why: the printer is gone.
    if (status == cli::ExitPortError && UnpluggedWordsPending()) output.Error(UnpluggedText(CurPortString));
    output.Flush(status);
    SetUiServices(nullptr);
    return status;
}
