// Reader for the INI files beside the program, with Windows profile-string semantics:
//
// - A section starts with a line "[name]"; lines "key=value" follow. Section and key names are
//   compared ignoring case; the first section of a name and the first key of a name in it win.
// - The value is the rest of the line after the first "=", blanks (space, tab) trimmed on both
//   sides; a value enclosed in a matching pair of double or single quotes loses the quotes.
//   There are no inline comments: "a=1 ; x" reads "1 ; x". Lines without "=" are ignored.
// - At most 2047 characters (UTF-16 units) are returned; longer values are cut.
// - A missing or unreadable file, section or key reads as empty text. So does a file larger
//   than MaxIniFileBytes.
// - Line ends CRLF, LF or a lone CR. A NUL byte ends nothing: it is kept as a character.
//
// Encoding (TextFileEncoding.h): UTF-16 with a byte-order mark (as Windows editors save
// "Unicode" files), UTF-8 with or without byte-order mark, and otherwise the ANSI code page
// (AnsiCodePage()), so files saved by older tools in GBK, Big5, Shift-JIS or a Windows-125x code
// page still read right.
//
// Parsed files are cached; a file whose size or modification time changed is parsed again, so
// an edit on disk is seen by the next read. The cache is safe to use from several threads.
#pragma once

#include <QByteArray>
#include <QString>

namespace IniFile {

constexpr int MaxValueLength = 2047;
constexpr qint64 MaxIniFileBytes = 16 * 1024 * 1024;

// The value of key in section of the INI file at path; empty when absent.
QString Read(const QString& path, const QString& section, const QString& key);

// The same over INI text already in memory (no cache, no file); used by the fuzz target.
// codePage is the code page used for files in no Unicode form.
QString ReadFromBytes(const QByteArray& content, const QString& section, const QString& key, int codePage);

// Decodes INI file bytes as described above; codePage for files in the ANSI code page.
QString DecodeIniBytes(const QByteArray& content, int codePage);

// Forgets every parsed file (tests).
void ClearCache();

}  // namespace IniFile
