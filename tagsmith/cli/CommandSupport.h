// Argument handling and first steps that the commands share.
#pragma once

#include <QString>
#include <QStringList>

#include "CliSupport.h"

namespace cli {

// Shows the message as an error and answers ExitUsage.
int UsageError(const QString& text);
// Takes "NAME VALUE" or "NAME=VALUE" out of arguments; found tells whether it was there. False
// (usage error shown) when the value is missing.
bool TakeOption(QStringList& arguments, const QString& name, QString& value, bool& found);
// Takes every NAME out of arguments; true when there was one.
bool TakeFlag(QStringList& arguments, const QString& name);
// False (usage error shown) when an argument before "--" looks like an option; takes the "--"
// out, so what follows it is data even when it begins with "-".
bool NoOptionsLeft(QStringList& arguments);
// For commands that take no words: false (usage error shown) for an option or a word.
bool NoArguments(const Options& options);
// False (usage error shown, naming the first) when arguments has more than taken words.
bool NoExtraArguments(const QStringList& arguments, qsizetype taken);
// The printer type as the company printer list writes it, letter case aside; empty when the
// list has no such type.
QString KnownPrinterType(const QString& type);
// The candidate nearest to a mistyped name (letter case aside); empty when none is near.
QString Nearest(const QString& name, const QStringList& candidates);
// message, followed by "Did you mean X?" when a candidate is near name.
QString WithSuggestion(const QString& message, const QString& name, const QStringList& candidates);
// A whole number from minimum to maximum; false (usage error shown) for anything else.
bool ParseNumber(const QString& text, const QString& option, int minimum, int maximum, int& value);
// C-style escapes of typed text: \r \n \t \\ \xHH; any other backslash stays as typed. False,
// with the faulty escape in badEscape, for a \x without two hexadecimal digits after it.
bool Unescape(const QString& text, QString& out, QString& badEscape);
// The main window's first steps of a function: the port opened through the TSPL binding and the
// protocol worked out into CurProtocol. The port stays open. An exit status.
int OpenAndDetect();

}  // namespace cli
