/*
 * Converts the command pages between typed text, hexadecimal text and the bytes to send, and
 * corrects the numbers typed beside them. Hexadecimal input is first cut into pieces at separators
 * and then checked piece by piece; text goes through the code page. The functions keep no state
 * between calls, so the same input, code page and file content give the same result.
 */
#include "CommandText.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <limits>

#include "TextFileEncoding.h"
#include "CodePageText.h"
#include "FileAccess.h"
#include "IniTexts.h"

namespace {

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// The caller has to check IsHexDigit first: any other character falls through to the last line and
// yields a meaningless number.
int DigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return u - u'A' + 10;
}

// Blanks, tabs and line breaks of every kind, and the punctuation of hex dumps and MAC-style
// lists ("1B,40", "1B-40", "1B:40"): what may stand between two pieces.
bool IsHexSeparator(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u',' || c == u'-' || c == u':' ||
           c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QChar::Nbsp;
}

QStringList HexPieces(const QString& text)
{
    QStringList pieces;
    QString piece;
    for (QChar c : text) {
        if (!IsHexSeparator(c)) {
            piece += c;
            continue;
        }
        // Separators in a row leave the piece empty, so "1B, 40" gives two pieces and not three.
        if (!piece.isEmpty()) pieces.append(piece);
        piece.clear();
    }
    if (!piece.isEmpty()) pieces.append(piece);
    return pieces;
}

int CorrectedNumber(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // toLongLong also fails on an empty text, so this test has to come before the one on ok;
    // otherwise an empty edit would count as the largest int.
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
    for (int i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        // Only one leading "0x" is dropped. "0x1B40" leaves 1B40 and gives two bytes; "0x" alone
        // leaves nothing and is reported as not hexadecimal, as is "0X1B".
        const QStringView digits = piece.startsWith(QStringLiteral("0x")) ? QStringView(piece).mid(2) : QStringView(piece);
        HexCommand::Fault fault = HexCommand::Fault::None;
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), IsHexDigit))
            fault = HexCommand::Fault::NotHexadecimal;
        else if (digits.size() % 2 != 0)
            fault = HexCommand::Fault::OddLength;
        // The first fault ends the parse and discards the bytes gathered so far. "1B 4G 40"
        // returns no bytes, position 1 and the piece "4G".
        if (fault != HexCommand::Fault::None) {
            command.bytes.clear();
            command.fault = fault;
            command.errorPosition = i;
            command.errorPiece = piece;
            return command;
        }
        for (qsizetype d = 0; d < digits.size(); d += 2)
            command.bytes.append(static_cast<char>(DigitValue(digits[d]) * 16 + DigitValue(digits[d + 1])));
    }
    return command;
}

HexCommand PageCommandBytes(const QString& commandText, bool hexadecimal, int codePage)
{
    if (hexadecimal) return ParseHexCommand(commandText);
    HexCommand command;
    command.bytes = CommandBytes(commandText, codePage);
    return command;
}

QString HexCommandFaultText(const HexCommand& command)
{
    if (command.ok()) return {};
    const char* key = command.fault == HexCommand::Fault::OddLength ? "_Err_HexOddDigits" : "_Err_HexNotHexadecimal";
    QString text = LangText(QString::fromLatin1(key));
    // The typed piece goes in last, so a "%1" inside it is not taken for the position marker.
    return text.replace(QStringLiteral("%1"), QString::number(command.errorPosition + 1))
        .replace(QStringLiteral("%2"), command.errorPiece);
}

QString CommandPageText(const QString& pageText)
{
    QString text = pageText;
    // Existing pairs are reduced to line feeds first; otherwise the last step would turn "\r\n"
    // into "\r\r\n".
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

QString BytesToCommandText(const QByteArray& bytes, int codePage)
{
    QString text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto value = static_cast<uint8_t>(bytes[i]);
        if (value > 126) {
            QByteArray character(1, bytes[i]);
            // The second byte is consumed here, so the loop does not see it again. A lead byte at
            // the very end has no partner and is decoded alone.
            if (i + 1 < bytes.size()) character.append(bytes[++i]);
            text += CodePageToText(character, codePage);
        } else {
            text += QChar(char16_t(value));
        }
    }
    return text;
}

bool EscapedCommandBytes(const QString& text, int codePage, QByteArray& bytes, QString& badEscape)
{
    bytes.clear();
    badEscape.clear();
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash as the last character has nothing to escape and stays in the text.
        if (text[i] != u'\\' || i + 1 >= text.size()) {
            plain += text[i];
            continue;
        }
        const QChar next = text[i + 1];
        if (next == u'x') {
            // Both digits must exist and be hexadecimal. For "\x4" the text ends too early, so
            // badEscape becomes "\x4" and the bytes collected before it are dropped.
            if (i + 3 >= text.size() || !IsHexDigit(text[i + 2]) || !IsHexDigit(text[i + 3])) {
                badEscape = text.mid(i, 4);
                bytes.clear();
                return false;
            }
            // The text so far goes through the code page; the escaped byte does not.
            bytes += TextToCodePage(plain, codePage);
            plain.clear();
            bytes.append(static_cast<char>(DigitValue(text[i + 2]) * 16 + DigitValue(text[i + 3])));
            // Together with the step of the loop this passes all four characters: "A\x1BB" gives
            // 41 1B 42, the final B being ordinary text.
            i += 3;
            continue;
        }
        static const struct {
            char16_t letter;
            char16_t character;
        } escapes[] = {{u'r', u'\r'}, {u'n', u'\n'}, {u't', u'\t'}, {u'\\', u'\\'}};
        const auto found = std::find_if(std::begin(escapes), std::end(escapes),
                                        [&](const auto& escape) { return next == QChar(escape.letter); });
        if (found == std::end(escapes)) {
            // Only the backslash is kept here; the character after it is read as ordinary text in
            // the next round.
            plain += text[i];
            continue;
        }
        plain += QChar(found->character);
        ++i;
    }
    bytes += TextToCodePage(plain, codePage);
    return true;
}

bool IsHexPageCharacter(QChar c) { return IsHexDigit(c) || IsHexSeparator(c) || c == u'x'; }

int CorrectedReadLength(const QString& text)
{
    // An empty edit gives 1 and 999 gives 256.
    return qBound(MinimumReadLength, CorrectedNumber(text), MaximumReadLength);
}

int CorrectedSendInterval(const QString& text) { return qMax(MinimumSendIntervalMs, CorrectedNumber(text)); }

bool LoadCommandFile(const QString& path, bool hexadecimal, int codePage, QString& commandText, QString& error)
{
    error.clear();
    const QByteArray bytes = ReadFileBytes(path, &error);
    if (!error.isEmpty()) return false;
    if (hexadecimal) {
        // The raw bytes of the file are shown, so neither the code page nor a byte-order mark
        // plays a part in this view.
        commandText.clear();
        BytesToHex(bytes, commandText);
        return true;
    }
    // The pair stands first in the pattern, so "\r\n" counts as one line end and not as two.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = DecodeTextFile(bytes, codePage).split(lineEnd);
    // A last line break ends the last line; it does not start an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    commandText.clear();
    // The last line gets a line break even if the file had none: "a" becomes "a\r\n". An empty
    // file stays an empty command.
    for (const QString& line : lines) commandText += line + QStringLiteral("\r\n");
    return true;
}
