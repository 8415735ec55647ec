#include "CommandText.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <limits>

#include "TextFileEncoding.h"
#include "CodePageText.h"
#include "FileAccess.h"
#include "Numbers.h"

namespace {

// The pieces of a hexadecimal page: "0x" gone, line breaks and commas as blanks.
QStringList HexPieces(QString text)
{
    text.remove(QStringLiteral("0x"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u',', u' ');
    return text.trimmed().split(u' ', Qt::SkipEmptyParts);
}

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

bool IsHexNumber(const QString& piece)
{
    if (piece.isEmpty()) return false;
    for (QChar c : piece)
        if (!IsHexDigit(c)) return false;
    return true;
}

int CorrectedNumber(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (text.trimmed().isEmpty()) return 0;
    // The edits take digits only; a number too long for the type is as large as it gets.
    if (!ok) return std::numeric_limits<int>::max();
    return int(std::clamp<qlonglong>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

HexCommand ParseHexCommand(const QString& text)
{
    const QStringList pieces = HexPieces(text);
    HexCommand command;
    command.bytes = QByteArray(pieces.size(), '\0');
    for (int i = 0; i < pieces.size(); ++i) {
        if (!IsHexNumber(pieces[i])) {
            command.errorPosition = i;
            command.errorPiece = pieces[i];
            break;
        }
        command.bytes[i] = static_cast<char>(HexToInt(pieces[i]) & 0xFF);
    }
    return command;
}

QString CommandPageText(const QString& pageText)
{
    QString text = pageText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

QString PageTextOfCommand(const QString& commandText)
{
    QString text = commandText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QByteArray CommandBytes(const QString& commandText, int codePage) { return TextToCodePage(commandText, codePage); }

QString CommandTextToHex(const QString& commandText, int codePage)
{
    QString hex;
    BytesToHex(CommandBytes(commandText, codePage), hex);
    return hex;
}

QString HexToCommandText(const QString& hexText, int codePage)
{
    const QStringList pieces = HexPieces(hexText);
    QString text;
    for (int i = 0; i < pieces.size(); ++i) {
        const auto value = static_cast<uint64_t>(HexToInt(pieces[i]));
        if (value > 126) {
            QByteArray character(1, static_cast<char>(value & 0xFF));
            if (i + 1 < pieces.size()) character.append(static_cast<char>(HexToInt(pieces[++i]) & 0xFF));
            text += CodePageToText(character, codePage);
        } else {
            text += QChar(char16_t(value));
        }
    }
    return text;
}

bool IsHexPageCharacter(QChar c)
{
    return IsHexDigit(c) || c == u' ' || c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator ||
           c == QChar::LineSeparator || c == u'x' || c == u',';
}

int CorrectedReadLength(const QString& text)
{
    return qBound(MinimumReadLength, CorrectedNumber(text), MaximumReadLength);
}

int CorrectedSendInterval(const QString& text) { return qMax(MinimumSendIntervalMs, CorrectedNumber(text)); }

bool LoadCommandFile(const QString& path, bool hexadecimal, int codePage, QString& commandText, QString& error)
{
    error.clear();
    const QByteArray bytes = ReadFileBytes(path, &error);
    if (!error.isEmpty()) return false;
    if (hexadecimal) {
        commandText.clear();
        BytesToHex(bytes, commandText);
        return true;
    }
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = DecodeTextFile(bytes, codePage).split(lineEnd);
    // A last line break ends the last line; it does not start an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    commandText.clear();
    for (const QString& line : lines) commandText += line + QStringLiteral("\r\n");
    return true;
}
