// The printer list file "PrinterList.txt" in the files folder: one printer per line,
// "type|port type|port string", lines ended by CR LF, blank lines skipped. Read in any encoding
// of TextFileEncoding.h; a new file is written in the ANSI code page, and every change keeps
// the encoding the file has, going over to UTF-8 with byte-order mark only when an entry has
// characters the ANSI code page lacks.
//
// Every change of the file goes through a temporary file in the same folder that is renamed
// over the old one once it is complete and flushed, so a crash or a full disk leaves either the
// old list or the new one, never a half-written or empty file.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "TextFileEncoding.h"

class QAbstractItemModel;

struct PrinterListEntry {
    QString printerType;  // a name of the company printer list, e.g. K31
    QString portType;     // "USB", "COM", "LPT" or "NET"
    QString portString;   // "USB", "COM3,BAUDRATE_9600", "LPT1", "NET,<address>", a device path ...

    bool operator==(const PrinterListEntry&) const = default;
};

// WritableFolder() + "files/PrinterList.txt": the files folder, or the user's own beside a shared
// installation.
QString PrinterListPath();

// The non-blank lines of the file in order (kept as they stand); empty when it is missing.
QStringList ReadPrinterListLines(const QString& path = PrinterListPath());
// Splits a line at "|": fields that are missing stay empty, a fourth and later field are
// ignored. Never fails.
PrinterListEntry ParsePrinterListLine(const QString& line);
// The entries of the file, one per non-blank line, in file order (row index = list index).
QList<PrinterListEntry> ReadPrinterList(const QString& path = PrinterListPath());
// The character between the fields of an entry.
inline constexpr QChar PrinterListSeparator = u'|';
// False when a field holds the separator: such an entry would come back split differently.
bool PrinterListFieldsAreStorable(const PrinterListEntry& entry);
// type + "|" + port type + "|" + port string. Line breaks inside a field are dropped, because
// they would split the entry into lines of its own.
QString ComposePrinterListLine(const PrinterListEntry& entry);

// The port string of the printer manager's fields:
//   "COM": serial port with every ":" removed + ",BAUDRATE_" + baud rate
//   "LPT": parallel port with every ":" removed
//   "USB": "USB"
//   "NET": "NET," + address as typed
// Any other port type gives "Invalid". Fields are not validated; an empty one stays empty.
QString ComposePortString(const QString& portType, const QString& serialPort,
                          const QString& baudRate, const QString& parallelPort,
                          const QString& address);

// Adds the line at the end of the file (created when missing). What is there is kept byte for
// byte (unless the whole file has to go over to UTF-8); a file whose last line lacks its line
// end gets one first. False with the reason in
// errorText when the file could not be written; the old file is then unchanged.
bool AppendPrinterListLine(const QString& line, QString* errorText = nullptr,
                           const QString& path = PrinterListPath());
// Replaces the non-blank line at rowIndex and rewrites the file with the non-blank lines in
// order. False (file unchanged) when rowIndex is not a line of the file or writing fails.
bool ReplacePrinterListLine(int rowIndex, const QString& line, QString* errorText = nullptr,
                            const QString& path = PrinterListPath());
// Rewrites the file with the lines given, each ended by CR LF, in the encoding the file had.
bool WritePrinterListLines(const QStringList& lines, QString* errorText = nullptr,
                           const QString& path = PrinterListPath());
// Rewrites the file from the main window's rows after a deletion: one empty line, then one line
// per row. Readers skip the empty line.
bool SavePrinterList(const QList<PrinterListEntry>& rows, QString* errorText = nullptr,
                     const QString& path = PrinterListPath());
// The same from a list model: column 0 (caption), 1 (port type), 2 (port string) of each row.
bool SavePrinterList(const QAbstractItemModel& rows, QString* errorText = nullptr,
                     const QString& path = PrinterListPath());

// The exact bytes of a file holding these lines, each ended by CR LF, in the encoding given
// (TextFileEncoding.h); UTF-8 with byte-order mark when a line has characters the ANSI code page
// lacks, so that no character is ever stored as "?".
QByteArray PrinterListBytes(const QStringList& lines, TextFileEncoding encoding = TextFileEncoding::Ansi);

// Writes the complete content into the temporary file; false on failure. Replaceable so tests
// can simulate a full disk or a crash in the middle of a rewrite. An empty function restores
// the plain write.
using PrinterListContentWriter = std::function<bool(QIODevice& file, const QByteArray& content)>;
void SetPrinterListContentWriter(PrinterListContentWriter writer);
