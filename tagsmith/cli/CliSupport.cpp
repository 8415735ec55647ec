/*
 * Splits the command line into global options, a command and that command's own words, and writes
 * what a run has to say. ParseOptions fills Options and stops at the first refusal, worded through
 * Text. Results go to stdout, as plain lines or, with --json, as objects written by Flush; notes,
 * warnings and errors go to stderr. CliUiServices sends message boxes to the current Output, so
 * SetOutput has to come before the first message. A signal only raises a flag, which running code
 * has to poll through Interrupted.
 */
#include "CliSupport.h"

#include <QHash>

#include <QJsonDocument>
#include <atomic>
#include <csignal>
#include <cstdio>

#include "AnswerTiming.h"
#include "IniTexts.h"

namespace cli {

namespace {

// Compared whole and with case, so -PT is a language while -pT names the printer T.
const QStringList LanguageSwitches = {QStringLiteral("-CN"), QStringLiteral("-EN"), QStringLiteral("-TW"),
                                      QStringLiteral("-JP"), QStringLiteral("-RU"), QStringLiteral("-PT"),
                                      QStringLiteral("-ES")};

// An option's value: "--opt VALUE", "--opt=VALUE" or "-pVALUE".
bool TakeValue(const QStringList& argv, int& i, const QString& name, QString& value, QString& error)
{
    // Expects a word that Matches has accepted for this name. The "=" form is tested first, so
    // -p=COM3 gives COM3 and not =COM3.
    const QString& argument = argv[i];
    if (argument.startsWith(name + u'=')) {
        value = argument.mid(name.size() + 1);
        return true;
    }
    // Neither "=" nor the bare name, so the value is glued to the short form: -pCOM3 leaves COM3.
    if (argument != name) {
        value = argument.mid(name.size());
        return true;
    }
    if (i + 1 >= argv.size()) {
        error = Text("Cli_ErrOptionValue", {name});
        return false;
    }
    // Moving i on keeps the caller's loop from reading the value as a word of its own. The value
    // is taken as it stands, even when it begins with a dash.
    value = argv[++i];
    return true;
}

// The longest --lock-wait: an hour, as the setting takes.
constexpr int MaximumLockWaitSeconds = 3600;

// Long names are passed with shortForm false, so --jobsX is not mistaken for --jobs with the value
// X.
bool Matches(const QString& argument, const QString& name, bool shortForm)
{
    if (argument == name || argument.startsWith(name + u'=')) return true;
    return shortForm && argument.startsWith(name) && argument.size() > name.size();
}

}  // namespace

const char* const GlobalOptions =
    "-p=SPEC --printer=SPEC -t=TYPE --type=TYPE --rows=LIST --all --jobs=N --json -q --quiet -v --verbose --yes "
    "--timeout=MS --lock-wait=SECONDS -h --help --version -CN -EN -TW -JP -RU -PT -ES";

QString LanguageSwitchOf(const QStringList& argv)
{
    // The last switch before "--" wins. Words are only compared, not parsed, so this works even on
    // a command line that ParseOptions refuses.
    QString found;
    for (const QString& argument : argv) {
        if (argument == u"--") break;
        if (LanguageSwitches.contains(argument)) found = argument;
    }
    return found;
}

bool ParseOptions(const QStringList& argv, Options& options, QString& error, bool& helpAsked, bool& versionAsked)
{
    helpAsked = versionAsked = false;
    bool ended = false;  // after "--" every word is data
    const auto fail = [&](const QString& text) {
        error = text;
        // The refusal comes in the form asked for.
        const qsizetype end = argv.indexOf(QStringLiteral("--"));
        // The loop may not have reached --json yet: in "--jobs x --json" the x is refused first.
        // So all words before "--" are searched again, while a --json after it is data.
        options.json = argv.mid(0, end < 0 ? argv.size() : end).contains(QStringLiteral("--json"));
        return false;
    };
    for (int i = 0; i < argv.size(); ++i) {
        const QString& argument = argv[i];
        QString value;
        if (ended || argument == u"--") {
            // A "--" ahead of the command is not stored at once; it is put in front of the
            // arguments when the command arrives. So "-- send -x" and "send -- -x" both give the
            // command send with the arguments "--" and "-x", and the command can still tell that
            // -x is data.
            if (options.command.isEmpty() && argument != u"--") {
                options.command = argument;
                options.arguments.append(QStringLiteral("--"));
            } else if (!options.command.isEmpty()) {
                options.arguments.append(argument);
            }
            ended = true;
            continue;
        }
        // The command's own options come first: files ... delete --all is not the fleet's --all.
        bool takesValue = false;
        // The command must be known for this test, so its options have to follow it; the same word
        // ahead of the command is read as a global option.
        if (!options.command.isEmpty() && CommandTakesOption(options.command, argument, takesValue)) {
            options.arguments.append(argument);
            // The value travels with its option, so a value such as --json is not taken for a
            // global option. If no word follows, the option is passed on alone.
            if (takesValue && !argument.contains(u'=') && i + 1 < argv.size()) options.arguments.append(argv[++i]);
            continue;
        }
        if (argument == u"-h" || argument == u"--help") {
            // Help and version are only noted and parsing goes on, so a faulty option further on
            // is still refused.
            helpAsked = true;
        } else if (argument == u"--version") {
            versionAsked = true;
        } else if (LanguageSwitches.contains(argument)) {
            options.languageSwitch = argument;
        } else if (Matches(argument, QStringLiteral("--printer"), false) || Matches(argument, QStringLiteral("-p"), true)) {
            // The name passed is the form typed: TakeValue cuts the value off by the name's length
            // and quotes the name in its refusal.
            if (!TakeValue(argv, i, argument.startsWith(u"--") ? QStringLiteral("--printer") : QStringLiteral("-p"),
                           options.printer, error))
                return fail(error);
        } else if (Matches(argument, QStringLiteral("--type"), false) || Matches(argument, QStringLiteral("-t"), true)) {
            if (!TakeValue(argv, i, argument.startsWith(u"--") ? QStringLiteral("--type") : QStringLiteral("-t"),
                           options.type, error))
                return fail(error);
        } else if (Matches(argument, QStringLiteral("--rows"), false)) {
            if (!TakeValue(argv, i, QStringLiteral("--rows"), options.rows, error)) return fail(error);
        } else if (argument == u"--all") {
            options.all = true;
        } else if (Matches(argument, QStringLiteral("--jobs"), false)) {
            if (!TakeValue(argv, i, QStringLiteral("--jobs"), value, error)) return fail(error);
            bool ok = false;
            options.jobs = value.toInt(&ok);
            // Text that is no number and a number that is too small get different refusals: x
            // fails here, 0 on the next test.
            if (!ok) return fail(Text("Cli_ErrNotNumber", {QStringLiteral("--jobs"), value}));
            if (options.jobs < 1) return fail(Text("Cli_ErrOptionValue", {QStringLiteral("--jobs")}));
        } else if (Matches(argument, QStringLiteral("--timeout"), false)) {
            if (!TakeValue(argv, i, QStringLiteral("--timeout"), value, error)) return fail(error);
            bool ok = false;
            options.timeoutMs = value.trimmed().toInt(&ok);
            if (!ok) return fail(Text("Cli_ErrNotNumber", {QStringLiteral("--timeout"), value}));
            // Both limits are themselves allowed.
            if (options.timeoutMs < MinimumAnswerTimeoutMs || options.timeoutMs > MaximumAnswerTimeoutMs)
                return fail(Text("Cli_ErrRange", {QStringLiteral("--timeout"), value, QString::number(MinimumAnswerTimeoutMs),
                                                  QString::number(MaximumAnswerTimeoutMs)}));
        } else if (Matches(argument, QStringLiteral("--lock-wait"), false)) {
            if (!TakeValue(argv, i, QStringLiteral("--lock-wait"), value, error)) return fail(error);
            // Seconds, a fraction allowed: 0.5 waits half a second, 0 gives up at once.
            bool ok = false;
            const double seconds = value.trimmed().toDouble(&ok);
            // Written as a negated range so that NaN, for which every comparison is false, is
            // refused too.
            if (!ok || !(seconds >= 0 && seconds <= MaximumLockWaitSeconds))
                return fail(Text("Cli_ErrNotSeconds", {QStringLiteral("--lock-wait"), value, QStringLiteral("0"),
                                                       QString::number(MaximumLockWaitSeconds)}));
            // Adding 0.5 rounds to the nearest millisecond: 0.0126 s becomes 13.1 and then 13. The
            // upper limit gives 3600000, which fits an int.
            options.lockWaitMs = int(seconds * 1000 + 0.5);
        } else if (argument == u"--json") {
            options.json = true;
        } else if (argument == u"-q" || argument == u"--quiet") {
            options.quiet = true;
        } else if (argument == u"-v" || argument == u"--verbose") {
            options.verbose = true;
        } else if (argument == u"--yes") {
            options.yes = true;
        } else if (!options.command.isEmpty()) {
            // The command's own words, and options it does not know, which it refuses itself.
            options.arguments.append(argument);
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            return fail(Text("Cli_ErrUnknownOption", {argument}));
        } else {
            // A lone "-" also ends up here, since only longer words with a leading dash count as
            // options.
            options.command = argument;
        }
    }
    // Conflicts are looked for after the loop, so the order of the options does not matter.
    if (options.quiet && options.verbose)
        return fail(Text("Cli_ErrOptionConflict", {QStringLiteral("--quiet"), QStringLiteral("--verbose")}));
    // An option given with an empty value, such as --rows=, counts as no selection. Having no
    // selection at all is accepted here.
    const int selections = int(!options.printer.isEmpty()) + int(!options.rows.isEmpty()) + int(options.all);
    if (selections > 1)
        return fail(Text("Cli_ErrOptionConflict",
                         {QStringLiteral("--printer"), options.all ? QStringLiteral("--all") : QStringLiteral("--rows")}));
    return true;
}

QString Text(const char* key, const QStringList& values)
{
    QString text = LangText(QString::fromLatin1(key));
    // A missing text shows its key instead, so a refusal is never blank.
    if (text.isEmpty()) text = QString::fromLatin1(key);
    for (int i = 0; i < values.size(); ++i) text.replace(u'%' + QString::number(i + 1), values[i]);
    return text;
}

namespace {
// True while a progress bar stands on stderr without its line end.
std::atomic<bool> progressLineOpen{false};
}  // namespace

// A message never continues the line of a progress bar.
void EndProgressLine()
{
    // exchange reads and clears the flag in one step, so two threads arriving together write only
    // one line end.
    if (progressLineOpen.exchange(false)) std::fputc('\n', stderr);
}

void SetProgressLineOpen(bool open) { progressLineOpen = open; }

void Output::Line(const QString& text)
{
    // In JSON form stdout carries nothing but the objects from Flush, so a script can parse all of
    // it.
    if (options_.json) return;
    EndProgressLine();
    std::fprintf(stdout, "%s\n", qUtf8Printable(text));
    // A piped stdout is usually buffered in blocks; flushing hands each line to the reader at
    // once.
    std::fflush(stdout);
}

void Output::Note(const QString& text)
{
    // --quiet silences notes only; errors and warnings are still printed.
    if (options_.quiet) return;
    EndProgressLine();
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

void Output::Error(const QString& text)
{
    EndProgressLine();
    std::fprintf(stderr, "tagsmith-cli: %s\n", qUtf8Printable(text));
    // Kept for the next Flush, which reports the collected texts in the JSON object.
    errors_.append(text);
}

// Looks the same as an error on the terminal but is not collected, so it leaves the JSON "error"
// field alone.
void Output::Warning(const QString& text)
{
    EndProgressLine();
    std::fprintf(stderr, "tagsmith-cli: %s\n", qUtf8Printable(text));
}

namespace {

// The result fields of each command that has one shape: a run that failed before it learnt
// them still carries them, empty, so a script reads every object alike. (key and files differ
// by their sub-command and keep the fields they filled.)
void AddMissingResultFields(QJsonObject& object)
{
    static const QHash<QString, QStringList> fields = {
        {QStringLiteral("block"), {QStringLiteral("block")}},
        {QStringLiteral("detect"), {QStringLiteral("language"), QStringLiteral("protocol")}},
        {QStringLiteral("function"), {QStringLiteral("function")}},
        {QStringLiteral("info"),
         {QStringLiteral("firmwareVersion"), QStringLiteral("firmwareVersionBytes"), QStringLiteral("printLength"),
          QStringLiteral("printLengthMetres"), QStringLiteral("productionDate"), QStringLiteral("productionDateIso")}},
        {QStringLiteral("list"), {QStringLiteral("printers")}},
        {QStringLiteral("send"), {QStringLiteral("sent"), QStringLiteral("received")}},
        {QStringLiteral("settings"), {QStringLiteral("settings")}},
        {QStringLiteral("status"),
         {QStringLiteral("conditions"), QStringLiteral("conditionCodes"), QStringLiteral("fault"), QStringLiteral("time")}},
        {QStringLiteral("test"), {QStringLiteral("connected")}},
    };
    const auto found = fields.constFind(object.value(QStringLiteral("command")).toString());
    // Commands outside the table keep just the fields they have; for the others, missing fields
    // are added as null and existing ones stay untouched.
    if (found == fields.constEnd()) return;
    for (const QString& field : *found)
        if (!object.contains(field)) object.insert(field, QJsonValue());
}

}  // namespace

void Output::Flush(int status)
{
    // A watch has written its rounds already; the end adds nothing new.
    const bool nothingNew = flushed_ && object_.isEmpty() && errors_.isEmpty();
    // Raised only after nothingNew is worked out, so the first Flush in JSON form writes an object
    // even when there are no fields or errors.
    flushed_ = true;
    if (options_.json && !nothingNew) {
        // Fields in kept_ go into every object; a field of the same name in object_ replaces the
        // kept one, and exit, error and errors replace both.
        QJsonObject object = kept_;
        for (auto field = object_.begin(); field != object_.end(); ++field) object.insert(field.key(), field.value());
        AddMissingResultFields(object);
        object.insert(QStringLiteral("exit"), status);
        // "error" is the first message, or null when there was none; "errors" holds them all and
        // is then an empty array.
        object.insert(QStringLiteral("error"), errors_.isEmpty() ? QJsonValue() : errors_.first());
        object.insert(QStringLiteral("errors"), errors_);
        std::fprintf(stdout, "%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    }
    // Cleared even when nothing was written, so the next round starts without old fields or
    // errors. kept_ is left for later rounds.
    object_ = {};
    errors_ = {};
}

namespace {
Output* currentOutput = nullptr;
// Atomic because a signal handler sets it while ordinary code reads it.
std::atomic<bool> interruptFlag{false};

// Only the flag: the exchange under way checks it and closes the port before the run ends.
void OnInterrupt(int) { interruptFlag = true; }
}  // namespace

// The pointer is neither checked nor owned: the Output given to SetOutput must live as long as
// anything may still write to it.
Output& Out() { return *currentOutput; }
void SetOutput(Output* output) { currentOutput = output; }

MessageAnswer CliUiServices::ShowMessage(const QString& text, const QString&, MessageIcon icon, MessageButtons buttons)
{
    if (buttons != MessageButtons::Ok) {
        // A question: only --yes says yes, and the question itself is worth seeing.
        Out().Note(text);
        // Without --yes a Yes/No question is answered No and an OK/Cancel one Cancel, so nothing
        // irreversible happens unasked.
        if (!yes_) return UnattendedAnswer(buttons);
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
    if (icon == MessageIcon::Error || icon == MessageIcon::Warning) {
        // A warning box counts as an error here and goes into the JSON errors, unlike a call of
        // Output::Warning.
        ++errorsShown;
        Out().Error(text);
    } else {
        Out().Note(text);
    }
    return MessageAnswer::Ok;
}

// Empty text is how UiServices reports a cancelled dialog, so callers take their cancel path.
QString CliUiServices::OpenFileDialog(const QString&, const QString&) { return {}; }

bool CliUiServices::StartProgram(const QString&, const QStringList&) { return false; }

void InstallInterruptHandler()
{
    // The word struct is needed because a function has the same name; the braces zero the fields
    // not set below.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    // The first Ctrl-C lets the exchange end and the port close; a second one, for an exchange
    // that hangs, ends the program at once as commands usually do.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    // The reset applies to each signal separately: after one Ctrl-C the next SIGINT ends the
    // program, while a first SIGTERM still only raises the flag.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Once true it stays true, as nothing sets the flag back.
bool Interrupted() { return interruptFlag.load(); }

// Two upper-case digits for each byte with a space between: the bytes 27 and 10 give "1B 0A".
// Empty input gives empty text.
QString HexText(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

}  // namespace cli
