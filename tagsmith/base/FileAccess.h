// Files: text and byte files read whole, and the checks of files sent to the printer (names,
// picture widths).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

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

// Empty when the name may be sent to the printer; else the message to show
// ("_Err_FileNameLength" with 32, or "msgASCIIFileName" for a blank, a character above 255 or
// one that FitsKeyRequestQuotes refuses).
QString CheckFileName(const QString& name);
// Whether text can stand between the double quotes of a key request as it is. Requests quote
// without escapes, so a double quote would end the text early and make the rest other
// arguments (deleting the file A"B.GRF would delete the file A), and a control character (a
// line end among them) would end or garble the request line.
bool FitsKeyRequestQuotes(const QString& text);
// Width in dots of a BMP, PNG, GIF or JPEG picture read from its header; -1 when unknown.
int ImageFileWidth(const QString& path);
// True when the picture is at most maxWidth dots wide; otherwise shows "_Err_FileNotExist",
// "_Err_ImageToBitmap" (not a picture it can read) or "_E_ITW" in an error box and answers false.
bool ImageWidthFits(const QString& path, int maxWidth);
