// The pages of the command test as bytes: the hexadecimal command parser, the conversions
// between the text and hexadecimal views, the corrections of the read length and interval
// and the loading of command files. No widgets, so a command-line front end can send the
// same commands.
#pragma once

#include <QByteArray>
#include <QString>

// A hexadecimal command: one byte per piece. A piece that is not a hexadecimal number stops
// the conversion; the bytes from there on stay 0 and the piece and its zero-based position
// are kept for the message.
struct HexCommand {
    QByteArray bytes;
    int errorPosition = -1;
    QString errorPiece;
    bool ok() const { return errorPosition < 0; }
};

// Removes every "0x" (lower-case x only), takes line breaks and commas as blanks and reads
// each blank-separated piece as a hexadecimal number, keeping its low 8 bits ("1FF" is 0xFF).
HexCommand ParseHexCommand(const QString& text);

// The command text of a page: its line breaks as carriage return and line feed.
QString CommandPageText(const QString& pageText);
// The text a page shows for a command text: line breaks as plain line feeds.
QString PageTextOfCommand(const QString& commandText);

// The bytes of a command text in a code page.
QByteArray CommandBytes(const QString& commandText, int codePage);
// The hexadecimal view of a command text: its bytes in the code page, two upper-case digits and
// a blank each.
QString CommandTextToHex(const QString& commandText, int codePage);
// The text view of a hexadecimal page (pieces separated as for ParseHexCommand): a piece above
// 126 and the piece after it are one double-byte character of the code page; other pieces are
// the character of their code. Pieces that are no number count their other characters as 0.
QString HexToCommandText(const QString& hexText, int codePage);

// The characters a hexadecimal page takes, whichever way they come in: hexadecimal digits,
// blanks, line breaks, and the "x" and "," of "0x1B,0x40".
bool IsHexPageCharacter(QChar c);

// Corrections made when the user leaves the two number edits: an empty edit counts as 0; the
// read length becomes 1 to 256, the interval at least 100 milliseconds.
inline constexpr int MinimumReadLength = 1;
inline constexpr int MaximumReadLength = 256;
inline constexpr int MinimumSendIntervalMs = 100;
int CorrectedReadLength(const QString& text);
int CorrectedSendInterval(const QString& text);

// A command file for a page: in hexadecimal view its bytes as hexadecimal text, in text view
// its lines (ANSI code page, UTF-8 or UTF-16 with byte-order mark), each ended by a line break.
// False with the reason in error when it cannot be read.
bool LoadCommandFile(const QString& path, bool hexadecimal, int codePage, QString& commandText, QString& error);
