// tagsmith-cli: every function of the tool from a terminal and from scripts, for one printer
// or a fleet of them. Same units as the windows, no display needed.
#include <QCoreApplication>
#include <cstdio>

#include "CliSupport.h"
#include "Commands.h"
#include "Fleet.h"
#include "IniTexts.h"
#include "mdlGlobal.h"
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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("tagsmith-cli"));
    application.setApplicationVersion(QStringLiteral(TAGSMITH_VERSION));
    const QStringList arguments = application.arguments().mid(1);

    LoadConfiguration(LanguageSectionForArgument(LanguageSwitch(arguments)));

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
    if (status == cli::ExitDone) status = command->run(options);
    output.Flush(status);
    SetUiServices(nullptr);
    return status;
}
