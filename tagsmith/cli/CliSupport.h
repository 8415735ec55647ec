// What every command of tagsmith-cli shares: the options, the exit statuses, the output (text or
// JSON, quiet, row prefixes in a fleet run), the message sink that the units below the windows
// report through, and Ctrl-C.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "UiServices.h"

namespace cli {

// Exit statuses scripts rely on.
enum ExitStatus : int {
    ExitDone = 0,
    ExitPortError = 1,  // the port or the printer failed
    ExitUsage = 2,      // the command line was wrong
    ExitRefused = 3,    // the printer refused, or a check failed
};

struct Options {
    QString printer;   // -p: a row (1-based) or a port string
    QString type;      // -t
    QString rows;      // --rows
    bool all = false;  // --all
    int jobs = 1;      // --jobs
    bool json = false;
    bool quiet = false;
    bool verbose = false;
    bool yes = false;        // --yes: destructive requests confirmed
    QString languageSwitch;  // -CN ... -ES, as given
    QString command;
    QStringList arguments;  // after the command, its own options included
};

// Parses the global options; the command and everything after it go to command / arguments.
// False with the reason in error for a wrong option. helpAsked is set for -h/--help before any
// command; versionAsked for --version.
bool ParseOptions(const QStringList& argv, Options& options, QString& error, bool& helpAsked, bool& versionAsked);

// A language text with %1, %2 ... filled in; the key itself when the language file lacks it,
// so a message is never empty.
QString Text(const char* key, const QStringList& values = {});

// The output of one run: text lines on stdout as they come, or fields of one JSON object written
// at the end (or one per round of a watch).
class Output {
public:
    explicit Output(const Options& options) : options_(options) {}
    bool Quiet() const { return options_.quiet; }
    // A line of the command's result (stdout, text mode only).
    void Line(const QString& text);
    // A note for people (stderr), left out with --quiet.
    void Note(const QString& text);
    // An error (stderr, always), also kept for the JSON object.
    void Error(const QString& text);
    QJsonObject& Object() { return object_; }
    // Writes the JSON object (with the exit status and the errors) and starts a new one.
    void Flush(int status);

private:
    const Options& options_;
    QJsonObject object_;
    QJsonArray errors_;
    bool flushed_ = false;
};

Output& Out();
void SetOutput(Output* output);

// Message boxes of the shared units: errors and warnings to Output::Error, information to
// Output::Note; questions answer Ok/Yes only when the user gave --yes.
class CliUiServices : public UiServices {
public:
    explicit CliUiServices(bool yes) : yes_(yes) {}
    MessageAnswer ShowMessage(const QString& text, const QString& caption, MessageIcon icon,
                              MessageButtons buttons) override;
    QString OpenFileDialog(const QString& title, const QString& filter) override;
    bool StartProgram(const QString& path, const QStringList& arguments) override;
    int errorsShown = 0;

private:
    bool yes_;
};

// Ctrl-C: the first one asks the work under way to stop (it ends cleanly and releases the port).
void InstallInterruptHandler();
bool Interrupted();

// The bytes as "1B 40 0A".
QString HexText(const QByteArray& bytes);

}  // namespace cli
