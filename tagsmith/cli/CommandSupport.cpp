/*
 * Turns a command's raw words into checked values and gets its printer ready for an exchange. A
 * command copies its arguments, lets TakeOption and TakeFlag cut out the options it knows, and
 * then calls NoOptionsLeft, which refuses what still looks like an option and drops the "--"; only
 * then do the remaining words count as data. The helpers report a mistake themselves through
 * UsageError, so a caller only passes the failure on. OpenAndDetect comes after all of that and
 * leaves its outcome in LastResult and CurProtocol.
 */
#include "CommandSupport.h"

#include <algorithm>

#include "CliSupport.h"
#include "Configuration.h"
#include "Detection.h"
#include "Numbers.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"

namespace cli {

int UsageError(const QString& text)
{
    Out().Error(text);
    return ExitUsage;
}

namespace {
// Where the command's options end: at "--", or at the end.
qsizetype OptionsEnd(const QStringList& arguments)
{
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    return end < 0 ? arguments.size() : end;
}
}  // namespace

// Cuts out the first occurrence only. With "--width 5 --width 6" the value is 5 and the second
// pair stays behind for NoOptionsLeft to refuse, so a doubled option is an error. True with found
// false means that the option was not given; value is then untouched.
bool TakeOption(QStringList& arguments, const QString& name, QString& value, bool& found)
{
    found = false;
    for (qsizetype i = 0; i < OptionsEnd(arguments); ++i) {
        if (arguments[i] == name) {
            // The value has to stand before "--": in "--file -- x" the x is data, not the file
            // name.
            if (i + 1 >= OptionsEnd(arguments)) {
                UsageError(Text("Cli_ErrOptionValue", {name}));
                return false;
            }
            value = arguments[i + 1];
            arguments.remove(i, 2);
            found = true;
            return true;
        }
        if (arguments[i].startsWith(name + u'=')) {
            value = arguments[i].mid(name.size() + 1);
            arguments.remove(i);
            found = true;
            return true;
        }
    }
    return true;
}

bool TakeFlag(QStringList& arguments, const QString& name)
{
    bool found = false;
    // Backwards, so that a removal does not shift the words still to be looked at.
    for (qsizetype i = OptionsEnd(arguments) - 1; i >= 0; --i) {
        if (arguments[i] != name) continue;
        arguments.remove(i);
        found = true;
    }
    return found;
}

bool NoOptionsLeft(QStringList& arguments)
{
    const qsizetype end = OptionsEnd(arguments);
    for (qsizetype i = 0; i < end; ++i) {
        const QString& argument = arguments[i];
        // "-5" passes as a word and so does a lone "-"; "-x" and "--5" are refused.
        if (argument.startsWith(QLatin1String("--")) || (argument.startsWith(u'-') && argument.size() > 1 && !argument[1].isDigit())) {
            UsageError(Text("Cli_ErrUnknownOption", {argument}));
            return false;
        }
    }
    // Only the first "--" goes; a second one after it is data.
    if (end < arguments.size()) arguments.remove(end);
    return true;
}

bool NoArguments(const Options& options)
{
    QStringList arguments = options.arguments;
    if (!NoOptionsLeft(arguments)) return false;
    if (arguments.isEmpty()) return true;
    UsageError(Text("Cli_ErrExtraArgument", {arguments.first()}));
    return false;
}

bool NoExtraArguments(const QStringList& arguments, qsizetype taken)
{
    if (arguments.size() <= taken) return true;
    UsageError(Text("Cli_ErrExtraArgument", {arguments[taken]}));
    return false;
}

QString Nearest(const QString& name, const QStringList& candidates)
{
    // Edit distance, letter case aside; a name within a third of its length (at least 2) of a
    // candidate is taken for a slip.
    const QString typed = name.toLower();
    QString best;
    // One above the limit, since only a smaller distance wins: 12 letters typed give max(2, 4) + 1
    // = 5, so up to 4 edits pass. Equal distances keep the earlier candidate.
    qsizetype bestDistance = std::max<qsizetype>(2, typed.size() / 3) + 1;
    for (const QString& candidate : candidates) {
        const QString other = candidate.toLower();
        QList<qsizetype> row(other.size() + 1);
        for (qsizetype j = 0; j <= other.size(); ++j) row[j] = j;
        for (qsizetype i = 1; i <= typed.size(); ++i) {
            // One row of the distance table is reused; diagonal carries the value above and to the
            // left, which the row has already overwritten. "tset" against "test" ends at 2, as a
            // swap costs two replacements.
            qsizetype diagonal = row[0];
            row[0] = i;
            for (qsizetype j = 1; j <= other.size(); ++j) {
                const qsizetype above = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (typed[i - 1] == other[j - 1] ? 0 : 1)});
                diagonal = above;
            }
        }
        if (row[other.size()] < bestDistance) {
            bestDistance = row[other.size()];
            best = candidate;
        }
    }
    return best;
}

QString WithSuggestion(const QString& message, const QString& name, const QStringList& candidates)
{
    const QString nearest = Nearest(name, candidates);
    if (nearest.isEmpty()) return message;
    // The question follows a sentence of its own.
    const bool ended = !message.isEmpty() && QStringLiteral(".?!。？！").contains(message.back());
    return message + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) + Text("Cli_DidYouMean", {nearest});
}

bool ParseNumber(const QString& text, const QString& option, int minimum, int maximum, int& value)
{
    bool ok = false;
    // value is overwritten even when the answer is false, so a caller must not go on with it.
    value = text.trimmed().toInt(&ok);
    if (ok && value >= minimum && value <= maximum) return true;
    if (!ok) {
        UsageError(Text("Cli_ErrNotNumber", {option, text}));
        return false;
    }
    UsageError(Text("Cli_ErrRange", {option, text, QString::number(minimum), QString::number(maximum)}));
    return false;
}

bool Unescape(const QString& text, QString& out, QString& badEscape)
{
    out.clear();
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[++i];
        if (next == u'r')
            out += u'\r';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'\\')
            out += u'\\';
        else if (next == u'x') {
            // As in send: a \x without two hexadecimal digits is a mistake, not text to print.
            const QString digits = text.mid(i + 1, 2);
            // Checked digit by digit, as toInt alone would also take "+4" or " 4".
            const bool hex = digits.size() == 2 && std::all_of(digits.begin(), digits.end(), [](QChar c) {
                                 return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
                             });
            if (!hex) {
                badEscape = text.mid(i - 1, 4);
                return false;
            }
            out += QChar(digits.toInt(nullptr, 16));
            // Leaves i on the second digit; the loop's own step moves past it.
            i += 2;
        } else {
            out += u'\\';
            out += next;
        }
    }
    return true;
}

QString KnownPrinterType(const QString& type)
{
    // The list's spelling matters later: CheckBlockOrigin compares types letter by letter.
    for (const QString& known : CurrentConfiguration()->companyPrinterTypes)
        if (known.compare(type, Qt::CaseInsensitive) == 0) return known;
    return {};
}

int OpenAndDetect()
{
    const int32_t result = TsplBinding().Open(CurPortString);
    LastResult = result;
    if (result != 0 && result != kPortAlreadyOpen) {
        ShowOpenError(result);
        return ExitPortError;
    }
    CurProtocol = ProtocolTspl;
    const DetectedProtocol detected = DetectProtocolAnswer();
    // A printer asked for its language that does not answer gets no function sent in a guessed
    // one: that is a printer that did not answer, not a function its language lacks.
    if (detected.source == ProtocolSource::NoAnswer) {
        ShowError(ReadFailureText(CurPortString));
        TsplBinding().Close();
        return ExitPortError;
    }
    // An unrecognised answer gets here too and goes on with the protocol the detection settled on;
    // only silence was stopped above.
    CurProtocol = detected.protocol;
    return ExitDone;
}

}  // namespace cli
