#include "IniFile.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "TextFileEncoding.h"
#include "CodePageText.h"

#include <sys/stat.h>
#include <unistd.h>

namespace IniFile {
namespace {

// A section's lines are parsed on its first lookup: a program reads a few sections of a file
// that holds many (the language file has one per language), and start-up should not pay for
// the rest.
struct Section {
    QString foldedName;
    qsizetype bodyBegin = 0;  // the lines after the header, as offsets into ParsedFile::text
    qsizetype bodyEnd = 0;
    bool parsed = false;
    QHash<QString, QString> values;  // folded key -> value (first occurrence)
};

struct ParsedFile {
    QString text;
    std::vector<Section> sections;  // in file order; the first of a name wins on lookup
    qint64 size = -1;
    timespec modified{};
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

QString FoldName(QStringView name)
{
    const QStringView trimmed = TrimBlanks(name);
    // Names are ASCII but for rare ones: folding ASCII by hand spares the general case folding,
    // which was most of reading a language section.
    QString folded(trimmed.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    for (const QChar c : trimmed) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80) return trimmed.toString().toCaseFolded();
        *out++ = unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
    }
    return folded;
}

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

// Calls line(begin, end, trimmed) for every line of text[from, to), in order; a false answer
// stops. CRLF counts as one line end.
template <typename LineFunction>
void ForEachLine(const QString& text, qsizetype from, qsizetype to, LineFunction&& line)
{
    qsizetype lineStart = from;
    while (lineStart <= to) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < to && text[lineEnd] != u'\n' && text[lineEnd] != u'\r') ++lineEnd;
        if (!line(lineStart, lineEnd, TrimBlanks(QStringView(text).mid(lineStart, lineEnd - lineStart)))) return;
        if (lineEnd >= to) break;
        if (text[lineEnd] == u'\r' && lineEnd + 1 < to && text[lineEnd + 1] == u'\n') ++lineEnd;
        lineStart = lineEnd + 1;
    }
}

// The sections of text with their bodies, values not yet parsed.
std::vector<Section> ScanSections(const QString& text)
{
    std::vector<Section> sections;
    ForEachLine(text, 0, text.size(), [&](qsizetype begin, qsizetype end, QStringView line) {
        if (!line.isEmpty() && line.front() == u'[') {
            if (!sections.empty()) sections.back().bodyEnd = begin;
            qsizetype close = line.indexOf(u']');
            QStringView name = close < 0 ? line.mid(1) : line.mid(1, close - 1);
            Section section;
            section.foldedName = FoldName(name);
            section.bodyBegin = std::min(end + 1, text.size());
            section.bodyEnd = text.size();
            sections.push_back(std::move(section));
        }
        return true;
    });
    return sections;
}

void ParseValues(const QString& text, Section& section)
{
    section.parsed = true;
    if (section.bodyBegin >= section.bodyEnd) return;
    ForEachLine(text, section.bodyBegin, section.bodyEnd, [&](qsizetype, qsizetype, QStringView line) {
        if (line.isEmpty() || line.front() == u';') return true;
        qsizetype equals = line.indexOf(u'=');
        if (equals > 0) {
            QString key = FoldName(line.left(equals));
            if (!key.isEmpty() && !section.values.contains(key))
                section.values.insert(key, FinishValue(line.mid(equals + 1)));
        }
        return true;
    });
}

ParsedFile Parse(QString text)
{
    ParsedFile parsed;
    parsed.text = std::move(text);
    parsed.sections = ScanSections(parsed.text);
    return parsed;
}

QString Lookup(ParsedFile& file, const QString& section, const QString& key)
{
    const QString foldedSection = FoldName(section);
    const QString foldedKey = FoldName(key);
    if (foldedKey.isEmpty()) return {};
    for (Section& candidate : file.sections) {
        if (candidate.foldedName != foldedSection) continue;
        if (!candidate.parsed) ParseValues(file.text, candidate);
        return candidate.values.value(foldedKey);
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
    ParsedFile parsed = Parse(DecodeIniBytes(content, codePage));
    return Lookup(parsed, section, key);
}

QString Read(const QString& path, const QString& section, const QString& key)
{
    // The tool's windows read texts by the dozen from these files: a plain stat keeps a cached
    // read at a few microseconds, where file times as local date-times cost tens.
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat status {};
    if (::stat(nativePath.constData(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ::access(nativePath.constData(), R_OK) != 0)
        return {};
    const qint64 size = status.st_size;
    const timespec modified = status.st_mtim;
    if (size > MaxIniFileBytes) return {};
    const std::u16string cacheKey(reinterpret_cast<const char16_t*>(path.utf16()), path.size());

    {
        std::lock_guard lock(cacheMutex);
        auto found = cache.find(cacheKey);
        // A file changed within the last seconds may change again within the same timestamp
        // tick without changing size: such a file is parsed anew.
        const bool settled = std::time(nullptr) - modified.tv_sec > 2;
        if (found != cache.end() && settled && found->second.size == size &&
            found->second.modified.tv_sec == modified.tv_sec && found->second.modified.tv_nsec == modified.tv_nsec &&
            (found->second.codePage == 0 || found->second.codePage == AnsiCodePage()))
            return Lookup(found->second, section, key);
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    if (file.size() > MaxIniFileBytes) return {};
    QByteArray bytes = file.readAll();
    file.close();
    if (bytes.size() > MaxIniFileBytes) return {};

    const int codePage = AnsiCodePage();
    TextFileEncoding encoding = TextFileEncoding::Ansi;
    ParsedFile parsed = Parse(DecodeTextFile(bytes, codePage, &encoding));
    parsed.codePage = encoding == TextFileEncoding::Ansi ? codePage : 0;
    // The size and time taken before reading: a write racing with this read makes the next
    // read parse again rather than keep a stale result.
    parsed.size = size;
    parsed.modified = modified;
    if (bytes.size() != size) parsed.size = -1;

    QString value = Lookup(parsed, section, key);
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
