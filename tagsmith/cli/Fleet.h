// Fleet runs: one command on several rows of the printer list, each printer in a process of its
// own (this program with -p ROW), at most --jobs at a time.
#pragma once

#include <QList>
#include <QStringList>

#include "CliSupport.h"

namespace cli {

// The rows of "1,3-5" (1-based, in order, each once); false for anything else or a row outside
// 1..rowCount.
bool ParseRowList(const QString& text, int rowCount, QList<int>& rows);
// The arguments of one printer's process: the options of the run without the fleet options,
// with -p row, then the command and its arguments.
QStringList ChildArguments(const Options& options, int row);
// Runs the rows; stdout and stderr lines carry "[row] " (text), or, with --json, a line
// {"row","type","port","state","exit","result"} for each object a printer's run gives (one, or
// one per round of a watch) as it comes, and one for each row that gave none; a summary table
// at the end. Rows never started after Ctrl-C are "not run", rows it ended "cancelled". Rows whose
// ports reach one printer (PortClaimKey) run one after the other, with a warning. The worst exit
// status of them, or ExitInterrupted after Ctrl-C.
int RunFleet(const Options& options);

}  // namespace cli
