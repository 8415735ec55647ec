// The commands of tagsmith-cli. Each runs the same functions as the window of its function.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "CliSupport.h"
#include "Completion.h"

namespace cli {

// The command's row, the one source of the command list, --help, the shell completion and the
// man page's and README's lists (a test holds those to it).
struct CommandInfo {
    const char* name;
    bool needsPrinter;
    int (*run)(const Options& options);
    // Usage lines, then the explanation, each line after the first indented.
    const char* help;
    // One line for the command list.
    const char* summary = nullptr;
    // Its own options, apart by blanks; "=WHAT" marks one that takes a value (--watch=SECONDS).
    const char* options = nullptr;
    // Its words, for completion: alternatives apart by ";", each a sequence of positions apart
    // by blanks; a position is words apart by "|" or a kind: @file @type @port @row @command
    // @setting @key @shell; "..." after a kind repeats it; "=" after @setting or @key asks for
    // NAME=VALUE.
    const char* grammar = nullptr;
};

// Every command, in the order of the command list.
QList<const CommandInfo*> AllCommands();
// The command of that name; null when there is none.
const CommandInfo* FindCommand(const QString& name);
// The one-line summary of a command.
QString CommandSummary(const CommandInfo& command);
// The general usage text with the command list.
QString UsageText();
// The usage text of one command.
QString CommandHelpText(const CommandInfo& command);
// The usage error of an unknown command, with the nearest command when one is near.
int UnknownCommand(const QString& name);
// The commands as completion sees them.
QList<CompletionEntry> CompletionTable();

// Makes the printer of -p/-t the current printer: row or port string, type, library model,
// TSPL printer object. An exit status (ExitDone when it worked).
int SelectPrinter(const Options& options);

}  // namespace cli
