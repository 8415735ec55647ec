// Shared reading operations and helpers: configuration and language texts, text and byte
// conversions, checksums, file-name checks and number formatting. The shared value lists of the
// setting dialogs are in ValueLists.h.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// ---- Configuration and languages ---------------------------------------------------------

// Reads key from the INI file of that name in the files folder, with Windows profile-string
// semantics (case-insensitive names, value up to the line end trimmed, at most 2047 characters,
// missing file, section or key -> empty text). See IniFile.h.
QString ReadIniValue(const QString& fileName, const QString& section, const QString& key);
// The text of key in the current language section of the language file.
QString LangText(const QString& key);
// LangText(key) with its first "%s", "%d" or "%1" replaced by value; a text without any of them
// gets value appended after a blank, so the value is never lost.
QString LangTextWith(const QString& key, const QString& value);

// The language section preset by the first command-line argument ("-CN" -> "2052", ...); empty
// for any other argument. Case-sensitive.
QString LanguageSectionForArgument(const QString& argument);
// The system's language as a Windows language identifier, from the process locale (LC_ALL,
// LC_MESSAGES, LANG); 1033 when the locale is unset, "C"/"POSIX" or unknown.
int SystemLanguageId();
// Windows language identifier of a locale name such as "es_MX.UTF-8" (0 when unknown).
int LanguageIdForLocale(const QString& localeName);
// Folds the Spanish variants into 1034, Portuguese (Portugal) into 1046 and Chinese (Hong Kong,
// Macao) into 1028; all others unchanged.
int MapLanguageId(int languageId);
// The language section: presetSection when not empty, else the mapped system language; then
// replaced by "DefaultLanguageID" when "List" does not contain it.
QString ChooseLanguageSection(const QString& presetSection, int systemLanguageId);
// Start-up configuration: fixes the folders, reads the company printer list, chooses the
// language (presetSection from the command line, may be empty), reads the shared texts and
// makes the scratch picture path. The main window calls it when first shown; it also reads the
// language font. ApplyLanguageFont needs the widgets and lives with the windows.
void LoadConfiguration(const QString& presetSection);
// Reads the language font values from the current language section.
void ReadLanguageFont();

// The two membership tests of the type lists. Enclosed: "," + type + "," occurs in the value.
// Trailing: type + "," occurs (also finds names that merely end with type). An empty type is
// never listed.
bool TypeListedEnclosed(const QString& type, const QString& value);
bool TypeListedTrailing(const QString& type, const QString& value);

// The Windows code page of the system's "ANSI" texts (printercore::AnsiCodePage):
// TAGSMITH_ANSI_CODEPAGE when it names a code page, else the system locale's (LC_ALL, LC_CTYPE,
// LANG); never the interface language.
int AnsiCodePage();

// ---- Text files, byte files ----------------------------------------------------------------

// The file's lines in order, without the lines that are blank after trimming (kept lines are not
// trimmed). UTF-16 with byte-order mark, UTF-8 with or without one, else the ANSI code page
// (TextFileEncoding.h). An error ends the reading silently; a missing file gives an empty list.
QStringList ReadTextLines(const QString& path);
// The whole file; empty when it cannot be read, with the reason in errorText when given.
QByteArray ReadFileBytes(const QString& path, QString* errorText = nullptr);
// Reads the file into buffer, at most capacity bytes. 0 on success, -1 when it cannot be read.
int ReadFileInto(const QString& path, char* buffer, qint64 capacity);
// The file's size in bytes; -1 when it cannot be opened for reading.
qint64 FileSizeOf(const QString& path);

// ---- Texts and bytes -----------------------------------------------------------------------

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

// ---- Numbers -------------------------------------------------------------------------------

// "0"-"9" -> 0-9, "A"-"F" -> 10-15, every other character -> 0.
int HexDigitValue(QChar digit);
// Trimmed, upper-cased, each digit times 16 to the power of its distance from the end;
// other characters count as 0; empty -> 0. Wraps modulo 2^64 on overlong texts.
int64_t HexToInt(const QString& text);
// CRC-32 (reflected 0xEDB88320) with the register starting at 0 and the result inverted.
// The range is cut to the array.
uint32_t Crc32Zero(const QByteArray& bytes, int start, int count);
// Byte sum modulo 65536 of the first count bytes (cut to the array).
uint16_t Sum16(const QByteArray& bytes, int count);
// Rounded to at most places decimals, halves away from zero on the shortest decimal form.
double RoundDecimals(int places, double value);
// A whole number with the user's thousands separators; empty when the text is not a number.
QString FormatThousands(const QString& text);

// ---- Files sent to the printer ------------------------------------------------------------

// Empty when the name may be sent to the printer; else the message to show
// ("_Err_FileNameLength" with 32, or "msgASCIIFileName").
QString CheckFileName(const QString& name);
// Width in dots of a BMP, PNG, GIF or JPEG picture read from its header; -1 when unknown.
int ImageFileWidth(const QString& path);
// True when the picture is at most maxWidth dots wide; otherwise shows "_Err_FileNotExist",
// "_Err_ImageToBitmap" (not a picture it can read) or "_E_ITW" in an error box and answers false.
bool ImageWidthFits(const QString& path, int maxWidth);
