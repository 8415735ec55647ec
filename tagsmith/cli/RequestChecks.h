// What tagsmith-cli checks about a request once the printer is chosen and before its port opens:
// that the printer's type offers the function (the type lists that decide the main window's
// buttons and dialogs), and that a destructive request was confirmed.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "CliSupport.h"
#include "TypeFunctions.h"

namespace cli {

// What a request needs of the printer type.
struct TypeDemand {
    std::optional<TypeFunction> function;  // a function of the type lists
    bool parameterBlock = false;           // settings kept in a parameter block (a block dialog)
    bool forceable = false;                // raw commands: --force sends them all the same
};

// The demand of command with its arguments (the command's own words and options).
TypeDemand DemandOf(const QString& command, const QStringList& arguments);
// The question a destructive request asks before anything is sent; empty for the others.
QString ConfirmationOf(const QString& command, const QStringList& arguments);
// Keys of the key protocol whose operation resets or erases something in the printer.
bool KeyResetsOrErases(const QString& name);

// Checks the current printer against the request: ExitRefused (with the type and the function
// named) when the type does not offer it, ExitUsage when a destructive request is not confirmed
// (the question goes through the UI services: only --yes answers it), else ExitDone. Takes
// --force out of the arguments of the commands that accept it.
int CheckRequest(const QString& command, Options& options);

}  // namespace cli
