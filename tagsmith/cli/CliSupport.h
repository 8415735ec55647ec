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
    ExitPortError = 1,      // the port or the printer failed
    ExitUsage = 2,          // the command line was wrong
    ExitRefused = 3,        // the printer refused, or a check failed
    ExitInterrupted = 130,  // Ctrl-C, as shells report a command ended by SIGINT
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
    int timeoutMs = 0;       // --timeout: the answer deadline of the run; 0 when not given
    int lockWaitMs = -1;     // --lock-wait: the wait for a port another program holds; -1 when not given
    QString languageSwitch;  // -CN ... -ES, as given
    QString command;
    // The command's own words and options, in order; "--" stays in as the end of its options
    // (CommandSupport's helpers look no further).
    QStringList arguments;
};

// The options every command takes, before or after the command: "=" marks one taking a value.
extern const char* const GlobalOptions;

// Parses the command line: global options anywhere before "--", the command (the first word),
// and the rest, with the command's own options, into arguments. False with the reason in error
// for a wrong option (options.json is still set when --json was given). helpAsked is set for
// -h/--help; versionAsked for --version.
bool ParseOptions(const QStringList& argv, Options& options, QString& error, bool& helpAsked, bool& versionAsked);
// Whether command has the option (as given, "--opt" or "--opt=VALUE"), and whether it takes a
// value. Defined with the command table, in Commands.cpp.
bool CommandTakesOption(const QString& command, const QString& option, bool& takesValue);
// The language switch given anywhere before "--"; empty when none.
QString LanguageSwitchOf(const QStringList& argv);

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
    // A warning (stderr, always): the run goes on as it says, so it is no error of the JSON object.
    void Warning(const QString& text);
    QJsonObject& Object() { return object_; }
    // A field of every object of the run (the command, the printer), so each round of a watch
    // has the same shape as a single run.
    void Keep(const QString& key, const QJsonValue& value) { kept_.insert(key, value); }
    // Writes the JSON object (with the exit status, "error": the first error or null, and
    // "errors": all of them) and starts a new one.
    void Flush(int status);

private:
    const Options& options_;
    QJsonObject kept_;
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

// Ctrl-C (and SIGTERM): the handler only sets a flag; the work under way checks it, ends
// cleanly and releases the port, and the run ends with ExitInterrupted.
void InstallInterruptHandler();
bool Interrupted();

// A progress bar is on stderr without its line end: the next message starts a new line.
void SetProgressLineOpen(bool open);
// Ends the progress bar's line, if one is open.
void EndProgressLine();

// The bytes as "1B 40 0A".
QString HexText(const QByteArray& bytes);

}  // namespace cli
