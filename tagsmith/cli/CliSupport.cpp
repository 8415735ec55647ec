#include "CliSupport.h"

#include <QJsonDocument>
#include <atomic>
#include <csignal>
#include <cstdio>

#include "IniTexts.h"

namespace cli {

namespace {

const QStringList LanguageSwitches = {QStringLiteral("-CN"), QStringLiteral("-EN"), QStringLiteral("-TW"),
                                      QStringLiteral("-JP"), QStringLiteral("-RU"), QStringLiteral("-PT"),
                                      QStringLiteral("-ES")};

// An option's value: "--opt VALUE", "--opt=VALUE" or "-pVALUE".
bool TakeValue(const QStringList& argv, int& i, const QString& name, QString& value, QString& error)
{
    const QString& argument = argv[i];
    if (argument.startsWith(name + u'=')) {
        value = argument.mid(name.size() + 1);
        return true;
    }
    if (argument != name) {
        value = argument.mid(name.size());
        return true;
    }
    if (i + 1 >= argv.size()) {
        error = Text("Cli_ErrOptionValue", {name});
        return false;
    }
    value = argv[++i];
    return true;
}

bool Matches(const QString& argument, const QString& name, bool shortForm)
{
    if (argument == name || argument.startsWith(name + u'=')) return true;
    return shortForm && argument.startsWith(name) && argument.size() > name.size();
}

}  // namespace

bool ParseOptions(const QStringList& argv, Options& options, QString& error, bool& helpAsked, bool& versionAsked)
{
    helpAsked = versionAsked = false;
    for (int i = 0; i < argv.size(); ++i) {
        const QString& argument = argv[i];
        QString value;
        if (!options.command.isEmpty()) {
            options.arguments.append(argument);
        } else if (argument == u"-h" || argument == u"--help") {
            helpAsked = true;
        } else if (argument == u"--version") {
            versionAsked = true;
        } else if (LanguageSwitches.contains(argument)) {
            options.languageSwitch = argument;
        } else if (Matches(argument, QStringLiteral("--printer"), false) || Matches(argument, QStringLiteral("-p"), true)) {
            if (!TakeValue(argv, i, argument.startsWith(u"--") ? QStringLiteral("--printer") : QStringLiteral("-p"),
                           options.printer, error))
                return false;
        } else if (Matches(argument, QStringLiteral("--type"), false) || Matches(argument, QStringLiteral("-t"), true)) {
            if (!TakeValue(argv, i, argument.startsWith(u"--") ? QStringLiteral("--type") : QStringLiteral("-t"),
                           options.type, error))
                return false;
        } else if (Matches(argument, QStringLiteral("--rows"), false)) {
            if (!TakeValue(argv, i, QStringLiteral("--rows"), options.rows, error)) return false;
        } else if (argument == u"--all") {
            options.all = true;
        } else if (Matches(argument, QStringLiteral("--jobs"), false)) {
            if (!TakeValue(argv, i, QStringLiteral("--jobs"), value, error)) return false;
            bool ok = false;
            options.jobs = value.toInt(&ok);
            if (!ok || options.jobs < 1) {
                error = Text("Cli_ErrOptionValue", {QStringLiteral("--jobs")});
                return false;
            }
        } else if (argument == u"--json") {
            options.json = true;
        } else if (argument == u"-q" || argument == u"--quiet") {
            options.quiet = true;
        } else if (argument == u"-v" || argument == u"--verbose") {
            options.verbose = true;
        } else if (argument == u"--yes") {
            options.yes = true;
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            error = Text("Cli_ErrUnknownOption", {argument});
            return false;
        } else {
            options.command = argument;
        }
    }
    if (options.quiet && options.verbose) {
        error = Text("Cli_ErrOptionConflict", {QStringLiteral("--quiet"), QStringLiteral("--verbose")});
        return false;
    }
    const int selections = int(!options.printer.isEmpty()) + int(!options.rows.isEmpty()) + int(options.all);
    if (selections > 1) {
        error = Text("Cli_ErrOptionConflict", {QStringLiteral("--printer"), options.all ? QStringLiteral("--all") : QStringLiteral("--rows")});
        return false;
    }
    return true;
}

QString Text(const char* key, const QStringList& values)
{
    QString text = LangText(QString::fromLatin1(key));
    if (text.isEmpty()) text = QString::fromLatin1(key);
    for (int i = 0; i < values.size(); ++i) text.replace(u'%' + QString::number(i + 1), values[i]);
    return text;
}

void Output::Line(const QString& text)
{
    if (options_.json) return;
    std::fprintf(stdout, "%s\n", qUtf8Printable(text));
    std::fflush(stdout);
}

void Output::Note(const QString& text)
{
    if (options_.quiet) return;
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

void Output::Error(const QString& text)
{
    std::fprintf(stderr, "tagsmith-cli: %s\n", qUtf8Printable(text));
    errors_.append(text);
}

void Output::Flush(int status)
{
    // A watch has written its rounds already; the end adds nothing new.
    const bool nothingNew = flushed_ && object_.isEmpty() && errors_.isEmpty();
    flushed_ = true;
    if (options_.json && !nothingNew) {
        object_.insert(QStringLiteral("exit"), status);
        if (!errors_.isEmpty()) object_.insert(QStringLiteral("errors"), errors_);
        std::fprintf(stdout, "%s\n", QJsonDocument(object_).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    }
    object_ = {};
    errors_ = {};
}

namespace {
Output* currentOutput = nullptr;
std::atomic<bool> interruptFlag{false};

void OnInterrupt(int)
{
    // A second Ctrl-C ends the program at once, as it would without the handler.
    if (interruptFlag.exchange(true)) std::_Exit(130);
}
}  // namespace

Output& Out() { return *currentOutput; }
void SetOutput(Output* output) { currentOutput = output; }

MessageAnswer CliUiServices::ShowMessage(const QString& text, const QString&, MessageIcon icon, MessageButtons buttons)
{
    if (buttons != MessageButtons::Ok) {
        // A question: only --yes says yes, and the question itself is worth seeing.
        Out().Note(text);
        if (!yes_) return UnattendedAnswer(buttons);
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
    if (icon == MessageIcon::Error || icon == MessageIcon::Warning) {
        ++errorsShown;
        Out().Error(text);
    } else {
        Out().Note(text);
    }
    return MessageAnswer::Ok;
}

QString CliUiServices::OpenFileDialog(const QString&, const QString&) { return {}; }

bool CliUiServices::StartProgram(const QString&, const QStringList&) { return false; }

void InstallInterruptHandler()
{
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() { return interruptFlag.load(); }

QString HexText(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

}  // namespace cli
