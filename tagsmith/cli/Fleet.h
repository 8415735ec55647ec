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
// The arguments of one printer's process: argv without the fleet options, with -p row.
QStringList ChildArguments(const QStringList& argv, int row);
// Runs the rows; stdout and stderr lines carry "[row] " (text), or one JSON object per printer;
// a summary table at the end. The worst exit status of them.
int RunFleet(const Options& options, const QStringList& argv);

}  // namespace cli
