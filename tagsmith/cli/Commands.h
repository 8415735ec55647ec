// The commands of tagsmith-cli. Each runs the same functions as the window of its function.
#pragma once

#include <QString>
#include <QStringList>

#include "CliSupport.h"

namespace cli {

// The command's row: its name, whether it works on a printer, and its help text.
struct CommandInfo {
    const char* name;
    bool needsPrinter;
    int (*run)(const Options& options);
    const char* help;
};

// The command of that name; null when there is none.
const CommandInfo* FindCommand(const QString& name);
// The general usage text, and the usage text of every command in order.
QString UsageText();

// Makes the printer of -p/-t the current printer: row or port string, type, library model,
// TSPL printer object. An exit status (ExitDone when it worked).
int SelectPrinter(const Options& options);

}  // namespace cli
