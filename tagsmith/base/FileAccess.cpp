/*
 * Reads files whole, as lines or into a caller's buffer, checks file names, and finds an image's
 * pixel width from its header without decoding the picture. ImageWidthFits builds on
 * ImageFileWidth and shows its own message for a missing file, an unreadable picture and one that
 * is too wide. CheckFileName shows nothing: it returns the message text, empty when the name is
 * accepted.
 */
#include "FileAccess.h"

#include <QFile>
#include <QFileInfo>

#include "CodePageText.h"
#include "IniTexts.h"
#include "TextFileEncoding.h"
#include "UiServices.h"

QStringList ReadTextLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return NonBlankLines(DecodeTextFile(file.readAll(), AnsiCodePage()));
}

QByteArray ReadFileBytes(const QString& path, QString* errorText)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorText) *errorText = file.errorString();
        return {};
    }
    QByteArray bytes;
    char block[1024];
    for (;;) {
        qint64 got = file.read(block, sizeof block);
        // A negative count is a read error and 0 the end of the file; after an error the bytes
        // read so far are dropped.
        if (got < 0) {
            if (errorText) *errorText = file.errorString();
            return {};
        }
        if (got == 0) break;
        bytes.append(block, got);
    }
    // Cleared on success, so a caller can tell an empty file from a failed read.
    if (errorText) errorText->clear();
    return bytes;
}

int ReadFileInto(const QString& path, char* buffer, qint64 capacity)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    if (!buffer || capacity <= 0) return 0;
    qint64 filled = 0;
    while (filled < capacity) {
        qint64 got = file.read(buffer + filled, std::min<qint64>(1024, capacity - filled));
        if (got < 0) return -1;
        if (got == 0) break;
        filled += got;
    }
    // 0 also covers a file shorter than capacity; the rest of the buffer then keeps its old
    // content.
    return 0;
}

qint64 FileSizeOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return file.size();
}

QString CheckFileName(const QString& name)
{
    if (name.size() > 32) {
        return LangTextWith(QStringLiteral("_Err_FileNameLength"), QStringLiteral("32"));
    }
    for (QChar c : name) {
        if (c == u' ' || c.unicode() > 255) return LangText(QStringLiteral("msgASCIIFileName"));
    }
    if (!FitsKeyRequestQuotes(name)) return LangText(QStringLiteral("msgASCIIFileName"));
    return {};
}

bool FitsKeyRequestQuotes(const QString& text)
{
    for (QChar c : text)
        if (c == u'"' || c.category() == QChar::Other_Control) return false;
    return true;
}

namespace {
uint32_t ReadBigEndian(const QByteArray& bytes, qsizetype at, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

uint32_t ReadLittleEndian(const QByteArray& bytes, qsizetype at, int size)
{
    uint32_t value = 0;
    // Goes from the last byte down: the bytes 80 02 give 0x0280, which is 640.
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Gives -1 when no frame header lies within the first 4 MiB.
int JpegWidth(QFile& file)
{
    // Walk the segments up to the first start-of-frame marker.
    QByteArray bytes = file.read(4 * 1024 * 1024);
    // Skips the two-byte start marker FF D8, which ImageFileWidth has already checked.
    qsizetype at = 2;
    while (at + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF) return -1;
        auto marker = static_cast<unsigned char>(bytes[at + 1]);
        // Extra FF bytes may pad a marker, so only one byte is skipped.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers stand alone, with no length field to jump by.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        uint32_t length = ReadBigEndian(bytes, at + 2, 2);
        // C4, C8 and CC lie in the same range but do not start a frame.
        bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (at + 9 > bytes.size()) return -1;
            // Marker (2 bytes), length (2), precision (1) and height (2) come first, so the width
            // stands at offset 7.
            return static_cast<int>(ReadBigEndian(bytes, at + 7, 2));
        }
        if (length < 2) return -1;
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16 is
        // followed by one at 20.
        at += 2 + length;
    }
    return -1;
}
}  // namespace

int ImageFileWidth(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    QByteArray head = file.read(32);
    if (head.size() >= 26 && head.startsWith("BM")) {
        uint32_t headerSize = ReadLittleEndian(head, 14, 4);
        // The old OS/2 header keeps 16-bit sizes.
        int32_t width = headerSize == 12 ? static_cast<int32_t>(ReadLittleEndian(head, 18, 2))
                                         : static_cast<int32_t>(ReadLittleEndian(head, 18, 4));
        return width >= 0 ? width : -1;
    }
    if (head.size() >= 24 && head.startsWith("\x89PNG\r\n\x1A\n"))
        return static_cast<int>(std::min<uint32_t>(ReadBigEndian(head, 16, 4), 0x7FFFFFFF));
    if (head.size() >= 10 && (head.startsWith("GIF87a") || head.startsWith("GIF89a")))
        return static_cast<int>(ReadLittleEndian(head, 6, 2));
    if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF && static_cast<unsigned char>(head[1]) == 0xD8) {
        // The header bytes are already consumed, and JpegWidth counts its offsets from the start
        // of the file.
        file.seek(0);
        return JpegWidth(file);
    }
    return -1;
}

bool ImageWidthFits(const QString& path, int maxWidth)
{
    if (!QFileInfo(path).isFile()) {
        ShowError(LangText(QStringLiteral("_Err_FileNotExist")));
        return false;
    }
    int width = ImageFileWidth(path);
    if (width < 0) {
        ShowError(LangText(QStringLiteral("_Err_ImageToBitmap")));
        return false;
    }
    if (width <= maxWidth) return true;
    ShowError(LangText(QStringLiteral("_E_ITW")));
    return false;
}
