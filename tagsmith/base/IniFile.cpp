#include "IniFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "TextFileEncoding.h"
#include "CodePageText.h"

namespace IniFile {
namespace {

struct Section {
    QString foldedName;
    QHash<QString, QString> values;  // folded key -> value (first occurrence)
};

struct ParsedFile {
    std::vector<Section> sections;  // in file order; the first of a name wins on lookup
    qint64 size = -1;
    QDateTime modified;
    int codePage = 0;  // code page used to decode; 0 when the file was in a Unicode form
};

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

QString FoldName(QStringView name) { return TrimBlanks(name).toString().toCaseFolded(); }

QString FinishValue(QStringView raw)
{
    QStringView value = TrimBlanks(raw);
    if (value.size() >= 2) {
        QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first) value = value.mid(1, value.size() - 2);
    }
    if (value.size() > MaxValueLength) {
        value = value.left(MaxValueLength);
        // Never hand out half of a surrogate pair.
        if (value.back().isHighSurrogate()) value.chop(1);
    }
    return value.toString();
}

std::vector<Section> Parse(const QString& text)
{
    std::vector<Section> sections;
    Section* current = nullptr;
    const qsizetype length = text.size();
    qsizetype lineStart = 0;
    while (lineStart <= length) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < length && text[lineEnd] != u'\n' && text[lineEnd] != u'\r') ++lineEnd;
        QStringView line = TrimBlanks(QStringView(text).mid(lineStart, lineEnd - lineStart));
        if (!line.isEmpty()) {
            if (line.front() == u'[') {
                qsizetype close = line.indexOf(u']');
                QStringView name = close < 0 ? line.mid(1) : line.mid(1, close - 1);
                sections.push_back(Section{FoldName(name), {}});
                current = &sections.back();
            } else if (current && line.front() != u';') {
                qsizetype equals = line.indexOf(u'=');
                if (equals > 0) {
                    QString key = FoldName(line.left(equals));
                    if (!key.isEmpty() && !current->values.contains(key))
                        current->values.insert(key, FinishValue(line.mid(equals + 1)));
                }
            }
        }
        if (lineEnd >= length) break;
        // CRLF counts as one line end.
        if (text[lineEnd] == u'\r' && lineEnd + 1 < length && text[lineEnd + 1] == u'\n') ++lineEnd;
        lineStart = lineEnd + 1;
    }
    return sections;
}

QString Lookup(const std::vector<Section>& sections, const QString& section, const QString& key)
{
    const QString foldedSection = FoldName(section);
    const QString foldedKey = FoldName(key);
    if (foldedKey.isEmpty()) return {};
    for (const Section& candidate : sections) {
        if (candidate.foldedName == foldedSection) return candidate.values.value(foldedKey);
    }
    return {};
}

std::mutex cacheMutex;
std::unordered_map<std::u16string, ParsedFile> cache;

}  // namespace

QString DecodeIniBytes(const QByteArray& content, int codePage)
{
    return DecodeTextFile(content, codePage);
}

QString ReadFromBytes(const QByteArray& content, const QString& section, const QString& key, int codePage)
{
    return Lookup(Parse(DecodeIniBytes(content, codePage)), section, key);
}

QString Read(const QString& path, const QString& section, const QString& key)
{
    QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) return {};
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    if (size > MaxIniFileBytes) return {};
    const std::u16string cacheKey(reinterpret_cast<const char16_t*>(path.utf16()), path.size());

    {
        std::lock_guard lock(cacheMutex);
        auto found = cache.find(cacheKey);
        // A file changed within the last seconds may change again within the same timestamp
        // tick without changing size: such a file is parsed anew.
        const bool settled = modified.secsTo(QDateTime::currentDateTime()) > 2;
        if (found != cache.end() && settled && found->second.size == size && found->second.modified == modified &&
            (found->second.codePage == 0 || found->second.codePage == AnsiCodePage()))
            return Lookup(found->second.sections, section, key);
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    if (file.size() > MaxIniFileBytes) return {};
    QByteArray bytes = file.readAll();
    file.close();
    if (bytes.size() > MaxIniFileBytes) return {};

    ParsedFile parsed;
    const int codePage = AnsiCodePage();
    TextFileEncoding encoding = TextFileEncoding::Ansi;
    parsed.sections = Parse(DecodeTextFile(bytes, codePage, &encoding));
    parsed.codePage = encoding == TextFileEncoding::Ansi ? codePage : 0;
    // The size and time taken before reading: a write racing with this read makes the next
    // read parse again rather than keep a stale result.
    parsed.size = size;
    parsed.modified = modified;
    if (bytes.size() != size) parsed.size = -1;

    QString value = Lookup(parsed.sections, section, key);
    std::lock_guard lock(cacheMutex);
    cache[cacheKey] = std::move(parsed);
    return value;
}

void ClearCache()
{
    std::lock_guard lock(cacheMutex);
    cache.clear();
}

}  // namespace IniFile
