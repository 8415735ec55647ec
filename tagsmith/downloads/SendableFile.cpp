#include "SendableFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstring>

#include "FirmwareUpdate.h"
#include "IniTexts.h"

namespace {

constexpr std::array<const char*, 4> SfntSuffixes = {"ttf", "otf", "ttc", "otc"};
constexpr std::array<const char*, 3> SfntFontTags = {"\x00\x01\x00\x00", "OTTO", "true"};
constexpr char CollectionTag[] = "ttcf";
constexpr int CollectionHeaderSize = 12;
constexpr int TableRecordSize = 16;
constexpr int FontOffsetSize = 4;

uint32_t BigEndian(const QByteArray& bytes, int at, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

bool Tagged(const QByteArray& bytes, const char* tag) { return std::memcmp(bytes.constData(), tag, 4) == 0; }

QString FileText(const char* key, const QString& path)
{
    return LangText(QString::fromLatin1(key)).replace(QLatin1String("{1}"), QFileInfo(path).fileName());
}

}  // namespace

bool NamedAsSfntFont(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return std::any_of(SfntSuffixes.begin(), SfntSuffixes.end(),
                       [&suffix](const char* known) { return suffix == QLatin1String(known); });
}

bool IsSfntFont(const QByteArray& bytes)
{
    if (bytes.size() < MinimumSfntFontSize) return false;
    if (Tagged(bytes, CollectionTag)) {
        const qint64 fonts = BigEndian(bytes, 8, 4);
        return fonts > 0 && CollectionHeaderSize + fonts * FontOffsetSize <= bytes.size();
    }
    if (std::none_of(SfntFontTags.begin(), SfntFontTags.end(), [&bytes](const char* tag) { return Tagged(bytes, tag); }))
        return false;
    const qint64 tables = BigEndian(bytes, 4, 2);
    return tables > 0 && 12 + tables * TableRecordSize <= bytes.size();
}

QString SendableFileRefusal(SendableKind kind, const QString& path, const QByteArray& bytes)
{
    if (bytes.isEmpty()) return FileText("_ErrFileEmpty", path);
    if (kind == SendableKind::Firmware && bytes.size() < MinimumFirmwareSize)
        return FileText("_ErrFileTooSmall", path)
            .replace(QLatin1String("{2}"), QString::number(bytes.size()))
            .replace(QLatin1String("{3}"), QString::number(MinimumFirmwareSize));
    if (kind == SendableKind::Font && NamedAsSfntFont(path) && !IsSfntFont(bytes)) return FileText("_ErrNotAFont", path);
    return {};
}

QString SendableFileRefusal(SendableKind kind, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return SendableFileRefusal(kind, path, file.readAll());
}
