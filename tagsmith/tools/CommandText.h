// The pages of the command test as bytes: the hexadecimal command parser, the conversions
// between the text and hexadecimal views, the escapes of a command typed on a command line,
// the corrections of the read length and interval and the loading of command files. No
// widgets, so a command-line front end sends the same commands.
#pragma once

#include <QByteArray>
#include <QString>

// A hexadecimal command: the bytes of its pieces, or the first piece that is not one. A command
// with a faulty piece has no bytes at all, so nothing of it can be sent.
struct HexCommand {
    enum class Fault {
        None,
        OddLength,       // a byte is two digits: "1B4" has one too many or one too few
        NotHexadecimal,  // a character other than 0-9, A-F, a-f (after an optional "0x")
    };
    QByteArray bytes;
    Fault fault = Fault::None;
    int errorPosition = -1;  // of the faulty piece, counted from 0
    QString errorPiece;
    bool ok() const { return fault == Fault::None; }
};

// Pieces are separated by blanks, tabs, line breaks, ",", "-" and ":", however many. A piece
// may start with "0x" (lower-case x only) and holds two digits per byte, in the order written:
// "1B", "0x1B" and "1b" are the byte 1B, "1B40" the bytes 1B 40.
HexCommand ParseHexCommand(const QString& text);
// The bytes a command page sends: a hexadecimal page parsed (with its fault, if any), a text
// page in the code page.
HexCommand PageCommandBytes(const QString& commandText, bool hexadecimal, int codePage);
// What is wrong with the faulty piece of a command, in words, naming the piece and its position
// (counted from 1). Empty for a command without a fault.
QString HexCommandFaultText(const HexCommand& command);

// The command text of a page: its line breaks as carriage return and line feed.
QString CommandPageText(const QString& pageText);
// The text a page shows for a command text: line breaks as plain line feeds.
QString PageTextOfCommand(const QString& commandText);

// The bytes of a command text in a code page.
QByteArray CommandBytes(const QString& commandText, int codePage);
// The hexadecimal view of a command text: its bytes in the code page, two upper-case digits and
// a blank each.
QString CommandTextToHex(const QString& commandText, int codePage);
// The text view of command bytes: a byte above 126 and the byte after it are one double-byte
// character of the code page; other bytes are the character of their code.
QString BytesToCommandText(const QByteArray& bytes, int codePage);

// The bytes of a command written on a command line, with the escapes \r, \n, \t, \\ and \xHH
// (exactly two hexadecimal digits, either case). The text between escapes goes into the code
// page; a \xHH escape is the byte HH as it stands, whatever the code page. Any other backslash
// stays as written. False, with the faulty escape in badEscape, for a \x without two
// hexadecimal digits after it.
bool EscapedCommandBytes(const QString& text, int codePage, QByteArray& bytes, QString& badEscape);

// The characters a hexadecimal page takes, whichever way they come in: hexadecimal digits, the
// separators of ParseHexCommand, and the "x" of "0x1B".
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
