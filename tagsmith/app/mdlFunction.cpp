/*
 * Gathers the helpers the rest of the program leans on: INI and language lookups, file reading,
 * byte and text conversion, checksums, rounding, and checks on files bound for the printer.
 * LoadConfiguration drives start-up; it settles the folders first and the language section next,
 * because ReadIniValue builds its path from FilesFolder and LangText reads from
 * CurLanguageSection. Both of those live in mdlGlobal, whose cached texts are in turn filled
 * through LangText. Failures come back as empty values, -1 or false; only ImageWidthFits shows an
 * error itself.
 */
#include "mdlFunction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <array>
#include <cmath>
#include <unicode/uloc.h>

#include "IniFile.h"
#include "TextFileEncoding.h"
#include "UiServices.h"
#include "mdlGlobal.h"
#include "printercore.h"

// ---- Configuration and languages ---------------------------------------------------------

QString ReadIniValue(const QString& fileName, const QString& section, const QString& key)
{
    // Without a name the path would be the files folder itself, so the lookup ends here with an
    // empty text.
    if (fileName.isEmpty()) return {};
    return IniFile::Read(FilesFolder() + fileName, section, key);
}

QString LangText(const QString& key)
{
    // Before a language section is chosen, lookups give an empty text. LangTextWith then returns
    // just the value, so a message built early still carries its detail.
    if (CurLanguageSection.isEmpty()) return {};
    return ReadIniValue(LanguageFileName, CurLanguageSection, key);
}

QString LangTextWith(const QString& key, const QString& value)
{
    QString text = LangText(key);
    // The order of this list decides, not the position in the text: in "%1 of %s" the "%s" is
    // filled and "%1" stays. Only one placeholder is replaced per call.
    for (QLatin1String placeholder : {QLatin1String("%s"), QLatin1String("%d"), QLatin1String("%1")}) {
        const qsizetype at = text.indexOf(placeholder);
        if (at >= 0) return text.replace(at, placeholder.size(), value);
    }
    return text.isEmpty() ? value : text + u' ' + value;
}

QString LanguageSectionForArgument(const QString& argument)
{
    static const std::array<std::pair<const char*, const char*>, 7> table{{
        {"-CN", "2052"}, {"-EN", "1033"}, {"-TW", "1028"}, {"-JP", "1041"},
        {"-RU", "1049"}, {"-PT", "1046"}, {"-ES", "1034"},
    }};
    for (const auto& [switchText, section] : table) {
        if (argument == QLatin1String(switchText)) return QString::fromLatin1(section);
    }
    return {};
}

int LanguageIdForLocale(const QString& localeName)
{
    // "es_MX.UTF-8@euro" -> "es_MX": ICU wants the bare language and region.
    QString name = localeName.trimmed();
    // The encoding and the modifier are cut separately because a name may carry either alone, as
    // in "de_DE@euro".
    qsizetype cut = name.indexOf(u'.');
    if (cut >= 0) name.truncate(cut);
    cut = name.indexOf(u'@');
    if (cut >= 0) name.truncate(cut);
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX")) return 0;
    QByteArray bytes = name.toLatin1();
    return static_cast<int>(uloc_getLCID(bytes.constData()));
}

int SystemLanguageId()
{
    // The first variable that is set decides alone, even when its locale is unknown. With LC_ALL=C
    // and LANG=es_ES.UTF-8 the answer is 1033, since LANG is not reached.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        QString value = qEnvironmentVariable(variable);
        if (value.isEmpty()) continue;
        int id = LanguageIdForLocale(value);
        return id != 0 ? id : 1033;
    }
    return 1033;
}

// Several identifiers share one section of the language file. For example 2058 (Mexico) becomes
// 1034 and 5124 (Macao) becomes 1028, while 1031 passes through unchanged.
int MapLanguageId(int languageId)
{
    static constexpr std::array<int, 20> spanish{2058,  3082,  4106,  5130,  6154,  7178,  8202,
                                                 9226,  10250, 11274, 12298, 13322, 14346, 15370,
                                                 16394, 17418, 18442, 19466, 20490, 1034};
    for (int id : spanish) {
        if (languageId == id) return 1034;
    }
    if (languageId == 2070) return 1046;
    if (languageId == 3076 || languageId == 5124) return 1028;
    return languageId;
}

QString ChooseLanguageSection(const QString& presetSection, int systemLanguageId)
{
    // A preset section is used as given and skips the mapping, but it still has to pass the list
    // test below.
    QString section = presetSection.isEmpty() ? QString::number(MapLanguageId(systemLanguageId)) : presetSection;
    QString list = ReadIniValue(LanguageFileName, QStringLiteral("LanguageCollect"), QStringLiteral("List"));
    // A plain substring search, as the language file expects ("10330" accepts "1033").
    if (!list.contains(section))
        section = ReadIniValue(LanguageFileName, QStringLiteral("LanguageCollect"), QStringLiteral("DefaultLanguageID"));
    // The default is not itself tested against the list. If the file or the key is missing the
    // result is empty, and LangText then answers every key with an empty text.
    return section;
}

void ReadLanguageFont()
{
    // The three values stay raw text here; LanguageFontSizeValue and LanguageFontCharsetValue
    // parse them later and supply a fallback for unusable ones.
    LanguageFontName = LangText(QStringLiteral("_FontName"));
    LanguageFontSize = LangText(QStringLiteral("_FontSize"));
    LanguageFontCharset = LangText(QStringLiteral("_FontCharset"));
}

namespace {
// A user's own folder beside a shared installation starts with the printer list shipped there,
// when there is one.
void SeedWritableFolder()
{
    // When both folders are the same, the shipped list is already the one in use and there is
    // nothing to copy.
    if (WritableFolder() == ProgramFolder()) return;
    const QString userFiles = WritableFolder() + QStringLiteral("files/");
    QDir().mkpath(userFiles);
    const QString shipped = FilesFolder() + PrinterListFileName;
    // The list is copied only while the user has none, so later starts keep the user's own
    // entries.
    if (!QFileInfo::exists(userFiles + PrinterListFileName) && QFileInfo::exists(shipped))
        QFile::copy(shipped, userFiles + PrinterListFileName);
}
}  // namespace

// The order matters. The folders are fixed before anything is read or copied, so all later paths
// agree. CurLanguageSection must be set before ReadSharedTexts and ReadLanguageFont, which both go
// through LangText; run earlier, they would store empty texts.
void LoadConfiguration(const QString& presetSection)
{
    FixProgramFolders();
    SeedWritableFolder();
    CompanyPrinterTypes = ReadTextLines(FilesFolder() + CompanyPrinterListFileName);
    CurLanguageSection = ChooseLanguageSection(presetSection, SystemLanguageId());
    ReadSharedTexts();
    CbtBitmapPath = WritableFolder() + QStringLiteral("CBT.bmp");
    ReadLanguageFont();
}

// Needs a comma on both sides, so the first and last entries of a list must have their outer
// commas too: "AB" is found in ",AB,CD," but not in "AB,CD,".
bool TypeListedEnclosed(const QString& type, const QString& value)
{
    if (type.isEmpty()) return false;
    return value.contains(u',' + type + u',');
}

// Needs only the comma after the name, so "B" is also found in "AB,"; TypeListedEnclosed would
// refuse that.
bool TypeListedTrailing(const QString& type, const QString& value)
{
    if (type.isEmpty()) return false;
    return value.contains(type + u',');
}

int AnsiCodePage()
{
    // The system's rule, shared with the key protocols and the printer libraries; the interface
    // language has no say in it.
    return printercore::AnsiCodePage();
}

// ---- Text files, byte files ----------------------------------------------------------------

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
        // Callers that pass errorText can tell an unreadable file from an empty one: both return
        // no bytes, but only success clears the text.
        if (errorText) *errorText = file.errorString();
        return {};
    }
    QByteArray bytes;
    char block[1024];
    for (;;) {
        qint64 got = file.read(block, sizeof block);
        if (got < 0) {
            if (errorText) *errorText = file.errorString();
            // A read error midway discards what was collected, so a caller does not mistake part
            // of a file for the whole.
            return {};
        }
        if (got == 0) break;
        bytes.append(block, got);
    }
    if (errorText) errorText->clear();
    return bytes;
}

int ReadFileInto(const QString& path, char* buffer, qint64 capacity)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    // The file has been opened by now, so a missing buffer or zero capacity still reports whether
    // the file can be opened.
    if (!buffer || capacity <= 0) return 0;
    qint64 filled = 0;
    while (filled < capacity) {
        // The request is capped by the space left, so the buffer is never overrun. A longer file
        // is cut at capacity and still answers 0; the number of bytes stored is not reported, and
        // bytes past a short file's end are left as they were.
        qint64 got = file.read(buffer + filled, std::min<qint64>(1024, capacity - filled));
        if (got < 0) return -1;
        if (got == 0) break;
        filled += got;
    }
    return 0;
}

qint64 FileSizeOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return file.size();
}

// ---- Texts and bytes -----------------------------------------------------------------------

QStringList SplitText(const QString& text, const QString& separator)
{
    // Qt would split at every character for an empty separator, so this case is answered
    // separately.
    if (separator.isEmpty()) return {text};
    return text.split(separator, Qt::KeepEmptyParts);
}

namespace {
// Shared by the hex functions below. Each byte takes three characters, so the bytes 1F 0A append
// "1F 0A " with a trailing blank.
void AppendHex(const char* data, qsizetype count, QString& out)
{
    static const char digits[] = "0123456789ABCDEF";
    out.reserve(out.size() + count * 3);
    for (qsizetype i = 0; i < count; ++i) {
        // A plain char may be negative; the unsigned cast keeps the shifted value within the 16
        // digits.
        auto byte = static_cast<unsigned char>(data[i]);
        out += QLatin1Char(digits[byte >> 4]);
        out += QLatin1Char(digits[byte & 0x0F]);
        out += u' ';
    }
}
}  // namespace

void BytesToHex(const QByteArray& bytes, QString& out) { AppendHex(bytes.constData(), bytes.size(), out); }

void BytesToHex(const QByteArray& bytes, int count, QString& out)
{
    // A negative count becomes 0 and appends nothing; one beyond the array is cut to its size.
    qsizetype n = std::clamp<qsizetype>(count, 0, bytes.size());
    AppendHex(bytes.constData(), n, out);
}

void AnsiToHex(const QByteArray& text, QString& out) { AppendHex(text.constData(), text.size(), out); }

bool TextToBytes(const QString& text, QByteArray& destination)
{
    if (text.isEmpty()) return false;
    destination.resize(text.size());
    // The upper byte of each unit is dropped without a replacement character: U+4E2D becomes 0x2D.
    // Use TextToCodePage when characters outside Latin-1 must survive.
    for (qsizetype i = 0; i < text.size(); ++i) destination[i] = static_cast<char>(text[i].unicode() & 0xFF);
    return true;
}

QByteArray IconvNameOfCodePage(int codePage)
{
    return QByteArray::fromStdString(printercore::IconvNameOfCodePage(codePage));
}

QByteArray TextToCodePage(const QString& text, int codePage)
{
    if (text.isEmpty()) return {};
    std::string converted;
    // The view borrows the text's own storage, which stays valid because text is not changed
    // before the conversion ends.
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    // A code page the system cannot convert: Latin-1, where other characters become "?" too.
    if (printercore::FromUtf16(units, codePage, converted) != printercore::kOk) return text.toLatin1();
    return QByteArray::fromStdString(converted);
}

QString CodePageToText(const QByteArray& bytes, int codePage)
{
    if (bytes.isEmpty()) return {};
    std::u16string converted;
    // When the conversion does not succeed, each byte becomes the Latin-1 character of the same
    // code, so the text is not lost altogether.
    if (printercore::ToUtf16(std::string_view(bytes.constData(), size_t(bytes.size())), codePage, converted) !=
        printercore::kOk)
        return QString::fromLatin1(bytes);
    return QString::fromStdU16String(converted);
}

void BytesToText(const QByteArray& bytes, QString& out)
{
    for (char byte : bytes) {
        auto value = static_cast<unsigned char>(byte);
        // Control characters and the blank end the text, so zero padding after a name is dropped,
        // and "AB CD" yields "AB".
        if (value <= 32) break;
        out += QChar(value);
    }
}

void BytesRangeToText(const QByteArray& bytes, int start, int count, QString& out)
{
    out.clear();
    // The sum is formed in 64 bits; two large int values could otherwise overflow and slip past
    // the range test.
    if (start < 0 || count < 0 || static_cast<qint64>(start) + count > bytes.size()) return;
    BytesToText(bytes.mid(start, count), out);
}

// ---- Numbers -------------------------------------------------------------------------------

int HexDigitValue(QChar digit)
{
    char16_t c = digit.unicode();
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return 0;
}

int64_t HexToInt(const QString& text)
{
    // HexDigitValue knows only upper-case letters, hence the conversion first. "1f" gives 1 * 16 +
    // 15 = 31, and "0x1F" gives 31 too, because the X counts as 0.
    QString digits = text.trimmed().toUpper();
    uint64_t value = 0;
    for (QChar digit : digits) value = value * 16u + static_cast<uint64_t>(HexDigitValue(digit));
    // The sum runs in unsigned arithmetic, where wrapping is defined. Sixteen F digits come out as
    // -1.
    return static_cast<int64_t>(value);
}

namespace {
// Built at compile time: entry i is the register after the eight bit steps for byte i, which lets
// Crc32Zero advance a whole byte per lookup.
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();
}  // namespace

uint32_t Crc32Zero(const QByteArray& bytes, int start, int count)
{
    // With a zero start, leading zero bytes leave the register at 0, so they do not affect the
    // result. An empty or invalid range gives 0xFFFFFFFF. Standard CRC-32 starts at 0xFFFFFFFF, so
    // its library routines will not match without adjustment.
    uint32_t crc = 0;
    if (start >= 0 && count > 0 && start < bytes.size()) {
        qsizetype end = std::min<qsizetype>(bytes.size(), static_cast<qsizetype>(start) + count);
        for (qsizetype i = start; i < end; ++i)
            crc = CrcTable[(crc ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

uint16_t Sum16(const QByteArray& bytes, int count)
{
    uint32_t sum = 0;
    qsizetype n = std::clamp<qsizetype>(count, 0, bytes.size());
    for (qsizetype i = 0; i < n; ++i) sum = (sum + static_cast<unsigned char>(bytes[i])) & 0xFFFF;
    return static_cast<uint16_t>(sum);
}

double RoundDecimals(int places, double value)
{
    if (!std::isfinite(value)) return value;
    places = std::clamp(places, 0, 15);
    // Round the shortest decimal form, so 1.005 becomes 1.01 as written, not 1.00 as stored.
    QString text = QString::number(value, 'g', 15);
    bool ok = false;
    double decimal = text.toDouble(&ok);
    if (!ok) return value;
    double scale = std::pow(10.0, places);
    double scaled = decimal * scale;
    // Near 9e15 a double has no room left for decimals, so such values are returned as they came,
    // as are those whose scaling overflows.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e15) return value;
    // Correct the binary error of the multiplication before rounding halves away from zero.
    double rounded = std::round(QString::number(scaled, 'g', 15).toDouble());
    return QString::number(rounded / scale, 'f', places).toDouble();
}

QString FormatThousands(const QString& text)
{
    bool ok = false;
    // The text is a whole number written with digits; ".10" keeps the dot whatever the locale.
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    double value = plain.toDouble(text + QStringLiteral(".10"), &ok);
    if (!ok || !std::isfinite(value)) return {};
    QLocale locale;
    QString formatted = locale.toString(value, 'f', 2);
    // Removes the decimal point and two digits. In an English locale "1234" is read as 1234.10,
    // printed as "1,234.10" and cut to "1,234". The point's length comes from the locale because
    // it need not be one character.
    formatted.chop(locale.decimalPoint().size() + 2);
    return formatted;
}

// ---- Files sent to the printer ------------------------------------------------------------

QString CheckFileName(const QString& name)
{
    // Exactly 32 characters are still accepted, and an empty name passes both tests.
    if (name.size() > 32) {
        return LangTextWith(QStringLiteral("_Err_FileNameLength"), QStringLiteral("32"));
    }
    for (QChar c : name) {
        if (c == u' ' || c.unicode() > 255) return LangText(QStringLiteral("msgASCIIFileName"));
    }
    return {};
}

namespace {
// Neither this nor ReadLittleEndian checks bounds; the caller must make sure that at + size lies
// within the array. A size above 4 would push the first bytes out of the result.
uint32_t ReadBigEndian(const QByteArray& bytes, qsizetype at, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

uint32_t ReadLittleEndian(const QByteArray& bytes, qsizetype at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Expects the file at its beginning with the two-byte start marker already verified. Only the
// first 4 MiB are searched, so a frame header beyond that gives -1.
int JpegWidth(QFile& file)
{
    // Walk the segments up to the first start-of-frame marker.
    QByteArray bytes = file.read(4 * 1024 * 1024);
    qsizetype at = 2;
    while (at + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF) return -1;
        auto marker = static_cast<unsigned char>(bytes[at + 1]);
        // Any number of 0xFF fill bytes may precede a marker, so move on one byte and look again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers stand alone with no length field; reading one would misplace every later
        // step.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        uint32_t length = ReadBigEndian(bytes, at + 2, 2);
        // C4, C8 and CC lie in the same range but do not start a frame, so they are skipped by
        // length like other segments.
        bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (at + 9 > bytes.size()) return -1;
            // The width follows marker (2 bytes), length (2), precision (1) and height (2), hence
            // offset 7.
            return static_cast<int>(ReadBigEndian(bytes, at + 7, 2));
        }
        if (length < 2) return -1;
        // The length counts its own two bytes but not the marker: a length of 16 moves on by 18. A
        // length below 2 is refused above because it cannot cover itself.
        at += 2 + length;
    }
    return -1;
}
}  // namespace

// The format is recognised by the leading bytes, not by the file extension. Each branch checks
// that enough of the 32 bytes arrived before it reads its width field.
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
        // The first 32 bytes are already consumed, and JpegWidth counts its offsets from the start
        // of the file.
        file.seek(0);
        return JpegWidth(file);
    }
    return -1;
}

// The tests run from missing file to unreadable picture to excess width, so at most one error is
// shown. A width equal to maxWidth fits.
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
