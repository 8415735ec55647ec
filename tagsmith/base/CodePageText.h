// Texts and bytes: the system's ANSI code page, conversions between texts and Windows code
// pages, hexadecimal views of bytes, and splitting texts.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// The Windows code page of the system's "ANSI" texts (printercore::AnsiCodePage):
// TAGSMITH_ANSI_CODEPAGE when it names a code page, else the system locale's (LC_ALL, LC_CTYPE,
// LANG); never the interface language.
int AnsiCodePage();

// The parts between separators; always one more part than separators. An empty separator
// gives the whole text as the one part.
QStringList SplitText(const QString& text, const QString& separator);
// Appends two upper-case hexadecimal digits and a blank per byte (out is not cleared).
void BytesToHex(const QByteArray& bytes, QString& out);
// The same for the first count bytes (clamped to the array).
void BytesToHex(const QByteArray& bytes, int count, QString& out);
void AnsiToHex(const QByteArray& text, QString& out);
// destination := the low byte of each UTF-16 unit. False, destination untouched, for an empty text.
bool TextToBytes(const QString& text, QByteArray& destination);
// The text in a Windows code page (iconv); characters the code page lacks become "?".
QByteArray TextToCodePage(const QString& text, int codePage);
// Bytes in a Windows code page to text; invalid sequences become U+FFFD.
QString CodePageToText(const QByteArray& bytes, int codePage);
// The iconv name of a Windows code page number ("CP936", "ISO-8859-2", "UTF-8", ...).
QByteArray IconvNameOfCodePage(int codePage);
// Appends one character per byte (same code), stopping before the first byte <= 32.
void BytesToText(const QByteArray& bytes, QString& out);
// out := empty when start < 0, count < 0 or start + count exceeds the array; otherwise
// BytesToText over at most count bytes from start, appended to the emptied out.
void BytesRangeToText(const QByteArray& bytes, int start, int count, QString& out);
