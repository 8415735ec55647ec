// Argument handling and first steps that the commands share.
#pragma once

#include <QString>
#include <QStringList>

namespace cli {

// Shows the message as an error and answers ExitUsage.
int UsageError(const QString& text);
// Takes "NAME VALUE" or "NAME=VALUE" out of arguments; found tells whether it was there. False
// (usage error shown) when the value is missing.
bool TakeOption(QStringList& arguments, const QString& name, QString& value, bool& found);
// Takes every NAME out of arguments; true when there was one.
bool TakeFlag(QStringList& arguments, const QString& name);
// False (usage error shown) when an argument left looks like an option.
bool NoOptionsLeft(const QStringList& arguments);
// A whole number from minimum to maximum; false (usage error shown) for anything else.
bool ParseNumber(const QString& text, const QString& option, int minimum, int maximum, int& value);
// C-style escapes of typed text: \r \n \t \\ \xHH; any other backslash stays as typed. False,
// with the faulty escape in badEscape, for a \x without two hexadecimal digits after it.
bool Unescape(const QString& text, QString& out, QString& badEscape);
// The main window's first steps of a function: the port opened through the TSPL binding and the
// protocol worked out into CurProtocol. The port stays open. An exit status.
int OpenAndDetect();

}  // namespace cli
