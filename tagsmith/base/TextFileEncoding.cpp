/*
 * Works out which encoding a text file's bytes are in, turns bytes into text and text back into
 * bytes, and splits text into lines. Decoding looks for a byte-order mark first, then tries UTF-8,
 * and falls back to the caller's code page; encoding to the code page is checked by reading the
 * result back. The encoding reported by decoding can be passed to the encoder, so a changed file
 * can keep its form. The functions share only constants, so they can be called in any order.
 */
#include "TextFileEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "CodePageText.h"

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LeBom("\xFF\xFE", 2);
const QByteArray kUtf16BeBom("\xFE\xFF", 2);

bool IsValidUtf8(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes: 41 C3 is refused.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens only when the result is converted to a QString, so without this unused
    // variable hasError would have nothing to report.
    QString ignored = decoder(bytes);
    return !decoder.hasError();
}

bool HasNonAscii(const QByteArray& bytes)
{
    for (char byte : bytes) {
        // Where char is signed, byte E4 is -28 and would never exceed 127 without the cast.
        if (static_cast<unsigned char>(byte) > 127) return true;
    }
    return false;
}

QString DecodeWith(QStringDecoder::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder(bytes);
}

QByteArray EncodeWith(QStringEncoder::Encoding encoding, const QString& text)
{
    QStringEncoder encoder(encoding, QStringEncoder::Flag::Stateless);
    return encoder(text);
}

// The form a byte order mark names; Ansi when there is none.
TextFileEncoding DetectByteOrderMark(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf16LeBom)) return TextFileEncoding::Utf16LeBom;
    if (bytes.startsWith(kUtf16BeBom)) return TextFileEncoding::Utf16BeBom;
    if (bytes.startsWith(kUtf8Bom)) return TextFileEncoding::Utf8Bom;
    return TextFileEncoding::Ansi;
}

bool IsBlankLine(QStringView line)
{
    for (QChar c : line) {
        if (!c.isSpace()) return false;
    }
    return true;
}

}  // namespace

TextFileEncoding DetectTextFileEncoding(const QByteArray& bytes)
{
    const TextFileEncoding marked = DetectByteOrderMark(bytes);
    if (marked != TextFileEncoding::Ansi) return marked;
    // Pure ASCII is valid UTF-8 too; without the first test it would be reported as Utf8 rather
    // than Ansi.
    if (HasNonAscii(bytes) && IsValidUtf8(bytes)) return TextFileEncoding::Utf8;
    return TextFileEncoding::Ansi;
}

QByteArray ByteOrderMark(TextFileEncoding encoding)
{
    switch (encoding) {
        case TextFileEncoding::Utf8Bom:
            return kUtf8Bom;
        case TextFileEncoding::Utf16LeBom:
            return kUtf16LeBom;
        case TextFileEncoding::Utf16BeBom:
            return kUtf16BeBom;
        case TextFileEncoding::Ansi:
        case TextFileEncoding::Utf8:
            break;
    }
    return {};
}

QString DecodeTextFile(const QByteArray& bytes, int codePage, TextFileEncoding* encoding)
{
    TextFileEncoding found = DetectByteOrderMark(bytes);
    // For Ansi the mark is empty, so body is then the whole input.
    const QByteArrayView body = QByteArrayView(bytes).sliced(ByteOrderMark(found).size());
    QString text;
    switch (found) {
        case TextFileEncoding::Utf16LeBom:
            text = DecodeWith(QStringDecoder::Utf16LE, body);
            break;
        case TextFileEncoding::Utf16BeBom:
            text = DecodeWith(QStringDecoder::Utf16BE, body);
            break;
        case TextFileEncoding::Utf8Bom:
            text = DecodeWith(QStringDecoder::Utf8, body);
            break;
        case TextFileEncoding::Utf8:
        case TextFileEncoding::Ansi: {
            if (!HasNonAscii(bytes)) {
                // Plain ASCII reads the same in every code page.
                text = QString::fromLatin1(bytes);
                break;
            }
            // Decoded once: valid UTF-8 is taken as it came out, anything else is the code page's.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            text = decoder(body);
            // C3 A4 decodes cleanly to one letter and the file becomes Utf8; E4 followed by a
            // plain letter is an error, so the bytes are read again in codePage and found stays
            // Ansi.
            if (decoder.hasError()) {
                text = CodePageToText(bytes, codePage);
            } else {
                found = TextFileEncoding::Utf8;
            }
            break;
        }
    }
    if (encoding) *encoding = found;
    return text;
}

bool EncodeTextPiece(const QString& text, TextFileEncoding encoding, int codePage, QByteArray& out)
{
    out.clear();
    switch (encoding) {
        case TextFileEncoding::Utf16LeBom:
            out = EncodeWith(QStringEncoder::Utf16LE, text);
            return true;
        case TextFileEncoding::Utf16BeBom:
            out = EncodeWith(QStringEncoder::Utf16BE, text);
            return true;
        case TextFileEncoding::Utf8Bom:
        case TextFileEncoding::Utf8:
            out = text.toUtf8();
            return true;
        case TextFileEncoding::Ansi:
            break;
    }
    QByteArray bytes = TextToCodePage(text, codePage);
    // The conversion writes "?" for what the code page lacks: only a text that comes back
    // unchanged was written completely.
    if (CodePageToText(bytes, codePage) != text) return false;
    // out is filled only after the round trip has succeeded, so a refusal leaves it empty.
    out = bytes;
    return true;
}

QByteArray EncodeTextFileKeepingEverything(const QString& text, TextFileEncoding wanted, int codePage)
{
    QByteArray body;
    if (EncodeTextPiece(text, wanted, codePage, body)) return ByteOrderMark(wanted) + body;
    // Reached only when wanted is Ansi, the one form EncodeTextPiece can refuse.
    return kUtf8Bom + text.toUtf8();
}

QStringList NonBlankLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype length = text.size();
    while (start < length) {
        qsizetype end = start;
        while (end < length && text[end] != u'\n' && text[end] != u'\r') ++end;
        QStringView line = QStringView(text).mid(start, end - start);
        if (!IsBlankLine(line)) lines.append(line.toString());
        // CR LF counts as one line end: in "a", CR, LF, "b" end moves from 1 to 2 and the next
        // line starts at 3. A last line without a line end puts start past length, which ends the
        // loop.
        if (end < length && text[end] == u'\r' && end + 1 < length && text[end + 1] == u'\n') ++end;
        start = end + 1;
    }
    return lines;
}
