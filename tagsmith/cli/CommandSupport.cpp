#include "CommandSupport.h"

#include <algorithm>

#include "CliSupport.h"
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

bool TakeOption(QStringList& arguments, const QString& name, QString& value, bool& found)
{
    found = false;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == name) {
            if (i + 1 >= arguments.size()) {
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

bool TakeFlag(QStringList& arguments, const QString& name) { return arguments.removeAll(name) > 0; }

bool NoOptionsLeft(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--")) || (argument.startsWith(u'-') && argument.size() > 1 && !argument[1].isDigit())) {
            UsageError(Text("Cli_ErrUnknownOption", {argument}));
            return false;
        }
    }
    return true;
}

bool ParseNumber(const QString& text, const QString& option, int minimum, int maximum, int& value)
{
    bool ok = false;
    value = text.toInt(&ok);
    if (ok && value >= minimum && value <= maximum) return true;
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
            const bool hex = digits.size() == 2 && std::all_of(digits.begin(), digits.end(), [](QChar c) {
                                 return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
                             });
            if (!hex) {
                badEscape = text.mid(i - 1, 4);
                return false;
            }
            out += QChar(digits.toInt(nullptr, 16));
            i += 2;
        } else {
            out += u'\\';
            out += next;
        }
    }
    return true;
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
    CurProtocol = DetectProtocol();
    return ExitDone;
}

}  // namespace cli
