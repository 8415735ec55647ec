// Encodings of the text files beside the program (INI files, the company printer list, the
// printer list). Windows editors save such files in the ANSI code page, in UTF-8 with or without
// a byte-order mark, or in UTF-16 with a byte-order mark ("Unicode", the usual way to keep
// Chinese and English in one file); all of them read the same.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TextFileEncoding {
    Ansi,        // the system's ANSI code page (plain ASCII counts as this)
    Utf8,        // UTF-8 without byte-order mark
    Utf8Bom,     // UTF-8 with byte-order mark
    Utf16LeBom,  // UTF-16 little-endian with byte-order mark
    Utf16BeBom,  // UTF-16 big-endian with byte-order mark
};

// The encoding of a file's bytes: by its byte-order mark; else UTF-8 when the bytes are valid
// UTF-8 and hold at least one byte above 127; else the ANSI code page.
TextFileEncoding DetectTextFileEncoding(const QByteArray& bytes);

// The text of a file's bytes, byte-order mark removed. ANSI bytes are read in codePage.
// The encoding found is stored in encoding when given.
QString DecodeTextFile(const QByteArray& bytes, int codePage, TextFileEncoding* encoding = nullptr);

// The bytes of text in the encoding, without byte-order mark. False when a character cannot be
// written in the ANSI code page codePage (out is then left empty); the Unicode forms always
// succeed.
bool EncodeTextPiece(const QString& text, TextFileEncoding encoding, int codePage, QByteArray& out);

// The byte-order mark that starts a file of the encoding (empty for Ansi and Utf8).
QByteArray ByteOrderMark(TextFileEncoding encoding);

// A whole file holding text: in the wanted encoding when every character can be written in it,
// otherwise as UTF-8 with byte-order mark, so that nothing is ever turned into "?".
QByteArray EncodeTextFileKeepingEverything(const QString& text, TextFileEncoding wanted, int codePage);

// The lines of a text in order, without the lines that are blank after trimming (kept lines
// are not trimmed). Line ends are CR LF, LF or a lone CR.
QStringList NonBlankLines(const QString& text);
