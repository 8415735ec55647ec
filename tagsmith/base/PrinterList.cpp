#include "PrinterList.h"

#include "TextFileEncoding.h"
#include "IniTexts.h"
#include "CodePageText.h"
#include "FileAccess.h"
#include "mdlGlobal.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

bool PlainContentWrite(QIODevice& file, const QByteArray& content)
{
    return file.write(content) == content.size();
}

PrinterListContentWriter& ContentWriter()
{
    static PrinterListContentWriter writer;
    return writer;
}

void SetError(QString* errorText, const QString& text)
{
    if (errorText != nullptr) *errorText = text;
}

// The language text of key naming the list, with the system's reason after it when there is one.
QString ListErrorText(const char* key, const QString& path, const QString& reason)
{
    const QString text = LangTextWith(QString::fromLatin1(key), QDir::toNativeSeparators(path));
    return reason.isEmpty() ? text : text + u'\n' + reason;
}

// Makes the rename itself durable: without this a power cut right after the rename could bring
// back the old directory entry (harmless) or, on some file systems, an empty one.
void SyncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

// Writes content to a temporary file beside path, flushes it to disk and renames it over path.
// On any failure the temporary file is dropped and path is left as it was.
bool ReplaceFileContent(const QString& path, const QByteArray& content, QString* errorText)
{
    QSaveFile file(path);
    // Writing straight into the target would bring back the very fault this avoids.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        SetError(errorText, ListErrorText("FormPrinterManage_MSGWriteFailed", path, file.errorString()));
        return false;
    }
    const PrinterListContentWriter& writer = ContentWriter();
    const bool written = writer ? writer(file, content) : PlainContentWrite(file, content);
    if (!written) {
        const QString reason = file.errorString();
        file.cancelWriting();
        const bool noReason = reason == QStringLiteral("Unknown error");
        SetError(errorText, ListErrorText("FormPrinterManage_MSGWriteFailed", path, noReason ? QString() : reason));
        return false;
    }
    if (!file.commit()) {
        SetError(errorText, ListErrorText("FormPrinterManage_MSGWriteFailed", path, file.errorString()));
        return false;
    }
    SyncFolderOf(path);
    return true;
}

// The file's bytes; a missing file is an empty one. False when it exists but cannot be read,
// so that a rewrite never replaces a list it could not see.
bool ReadExistingBytes(const QString& path, QByteArray& bytes, QString* errorText)
{
    bytes.clear();
    if (!QFileInfo::exists(path)) return true;
    QString reason;
    bytes = ReadFileBytes(path, &reason);
    if (!reason.isEmpty()) {
        SetError(errorText, ListErrorText("FormPrinterManage_MSGReadFailed", path, reason));
        return false;
    }
    return true;
}

QString WithoutLineBreaks(QString field)
{
    field.remove(QLatin1Char('\r'));
    field.remove(QLatin1Char('\n'));
    return field;
}

// Rewrites the file with the lines in the encoding it had (UTF-8 with byte-order mark when a
// line cannot be written in the ANSI code page).
bool WriteLinesKeepingEncoding(QStringList lines, TextFileEncoding encoding, QString* errorText,
                               const QString& path)
{
    for (QString& line : lines) line = WithoutLineBreaks(line);
    return ReplaceFileContent(path, PrinterListBytes(lines, encoding), errorText);
}

}  // namespace

QString PrinterListPath()
{
    return WritableFolder() + QStringLiteral("files/") + PrinterListFileName;
}

QStringList ReadPrinterListLines(const QString& path)
{
    return ReadTextLines(path);
}

PrinterListEntry ParsePrinterListLine(const QString& line)
{
    const QStringList fields = line.split(PrinterListSeparator);
    PrinterListEntry entry;
    entry.printerType = fields.value(0);
    entry.portType = fields.value(1);
    entry.portString = fields.value(2);
    return entry;
}

QList<PrinterListEntry> ReadPrinterList(const QString& path)
{
    QList<PrinterListEntry> entries;
    for (const QString& line : ReadPrinterListLines(path)) entries.append(ParsePrinterListLine(line));
    return entries;
}

bool PrinterListFieldsAreStorable(const PrinterListEntry& entry)
{
    for (const QString* field : {&entry.printerType, &entry.portType, &entry.portString}) {
        if (field->contains(PrinterListSeparator)) return false;
    }
    return true;
}

QString ComposePrinterListLine(const PrinterListEntry& entry)
{
    return WithoutLineBreaks(entry.printerType) + PrinterListSeparator +
           WithoutLineBreaks(entry.portType) + PrinterListSeparator +
           WithoutLineBreaks(entry.portString);
}

QString ComposePortString(const QString& portType, const QString& serialPort,
                          const QString& baudRate, const QString& parallelPort,
                          const QString& address)
{
    if (portType == QLatin1String("COM")) {
        return QString(serialPort).remove(QLatin1Char(':')) + QStringLiteral(",BAUDRATE_") +
               baudRate;
    }
    if (portType == QLatin1String("LPT")) return QString(parallelPort).remove(QLatin1Char(':'));
    if (portType == QLatin1String("USB")) return QStringLiteral("USB");
    if (portType == QLatin1String("NET")) return QStringLiteral("NET,") + address;
    return QStringLiteral("Invalid");
}

QByteArray PrinterListBytes(const QStringList& lines, TextFileEncoding encoding)
{
    QString text;
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
    return EncodeTextFileKeepingEverything(text, encoding, AnsiCodePage());
}

bool AppendPrinterListLine(const QString& line, QString* errorText, const QString& path)
{
    QByteArray content;
    if (!ReadExistingBytes(path, content, errorText)) return false;
    const int codePage = AnsiCodePage();
    TextFileEncoding encoding = TextFileEncoding::Ansi;
    const QString text = DecodeTextFile(content, codePage, &encoding);
    // A last line without its line end would otherwise run into the new entry.
    const QString lineEnd = QStringLiteral("\r\n");
    const QString separator = text.isEmpty() || text.endsWith(u'\n') ? QString() : lineEnd;
    QByteArray added;
    if (EncodeTextPiece(separator + WithoutLineBreaks(line) + lineEnd, encoding, codePage, added)) {
        // What is there stays byte for byte.
        if (content.isEmpty()) content = ByteOrderMark(encoding);
        return ReplaceFileContent(path, content + added, errorText);
    }
    // The new entry has characters the file's code page lacks: the whole file goes over to
    // UTF-8 with byte-order mark rather than storing them as "?".
    const QString whole = text + separator + WithoutLineBreaks(line) + lineEnd;
    return ReplaceFileContent(path, EncodeTextFileKeepingEverything(whole, TextFileEncoding::Utf8Bom, codePage),
                              errorText);
}

bool ReplacePrinterListLine(int rowIndex, const QString& line, QString* errorText,
                            const QString& path)
{
    QByteArray existing;
    if (!ReadExistingBytes(path, existing, errorText)) return false;
    TextFileEncoding encoding = TextFileEncoding::Ansi;
    QStringList lines = NonBlankLines(DecodeTextFile(existing, AnsiCodePage(), &encoding));
    if (rowIndex < 0 || rowIndex >= lines.size()) {
        SetError(errorText, LangTextWith(QStringLiteral("FormPrinterManage_MSGRowMissing"), QString::number(rowIndex + 1)));
        return false;
    }
    lines[rowIndex] = line;
    return WriteLinesKeepingEncoding(lines, encoding, errorText, path);
}

bool WritePrinterListLines(const QStringList& lines, QString* errorText, const QString& path)
{
    QByteArray existing;
    if (!ReadExistingBytes(path, existing, errorText)) return false;
    return WriteLinesKeepingEncoding(lines, DetectTextFileEncoding(existing), errorText, path);
}

bool SavePrinterList(const QList<PrinterListEntry>& rows, QString* errorText, const QString& path)
{
    QStringList lines{QString()};
    for (const PrinterListEntry& row : rows) lines.append(ComposePrinterListLine(row));
    return WritePrinterListLines(lines, errorText, path);
}

bool SavePrinterList(const QAbstractItemModel& rows, QString* errorText, const QString& path)
{
    QList<PrinterListEntry> entries;
    const int count = rows.rowCount();
    for (int row = 0; row < count; ++row) {
        PrinterListEntry entry;
        entry.printerType = rows.data(rows.index(row, 0)).toString();
        if (rows.columnCount() > 1) entry.portType = rows.data(rows.index(row, 1)).toString();
        if (rows.columnCount() > 2) entry.portString = rows.data(rows.index(row, 2)).toString();
        entries.append(entry);
    }
    return SavePrinterList(entries, errorText, path);
}

void SetPrinterListContentWriter(PrinterListContentWriter writer)
{
    ContentWriter() = std::move(writer);
}
