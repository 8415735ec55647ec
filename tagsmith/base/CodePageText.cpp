/*
 * Turns texts into bytes and back, either through a Windows code page by way of printercore or
 * unit by unit with no code page at all, and shows bytes as hexadecimal text. The functions share
 * no state. The hexadecimal functions and BytesToText append to the caller's text, while the code
 * page conversions return a new value and fall back to Latin-1 when printercore reports anything
 * but success.
 */
#include "CodePageText.h"

#include <QStringDecoder>

#include "printercore.h"

int AnsiCodePage()
{
    // The system's rule, shared with the key protocols and the printer libraries; the interface
    // language has no say in it.
    return printercore::AnsiCodePage();
}

QStringList SplitText(const QString& text, const QString& separator)
{
    // QString::split with an empty separator would cut between the characters, so this case is
    // answered first.
    if (separator.isEmpty()) return {text};
    return text.split(separator, Qt::KeepEmptyParts);
}

namespace {
void AppendHex(const char* data, qsizetype count, QString& out)
{
    static const char digits[] = "0123456789ABCDEF";
    out.reserve(out.size() + count * 3);
    for (qsizetype i = 0; i < count; ++i) {
        auto byte = static_cast<unsigned char>(data[i]);
        out += QLatin1Char(digits[byte >> 4]);
        out += QLatin1Char(digits[byte & 0x0F]);
        // The blank follows the last byte too: 0x1B 0x40 becomes "1B 40 ".
        out += u' ';
    }
}
}  // namespace

void BytesToHex(const QByteArray& bytes, QString& out) { AppendHex(bytes.constData(), bytes.size(), out); }

void BytesToHex(const QByteArray& bytes, int count, QString& out)
{
    qsizetype n = std::clamp<qsizetype>(count, 0, bytes.size());
    AppendHex(bytes.constData(), n, out);
}

void AnsiToHex(const QByteArray& text, QString& out) { AppendHex(text.constData(), text.size(), out); }

bool TextToBytes(const QString& text, QByteArray& destination)
{
    if (text.isEmpty()) return false;
    destination.resize(text.size());
    // Drops the high byte of each unit: U+4E2D becomes 0x2D.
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
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    // A code page the system cannot convert: Latin-1, where other characters become "?" too.
    if (printercore::FromUtf16(units, codePage, converted) != printercore::kOk) return text.toLatin1();
    return QByteArray::fromStdString(converted);
}

QString CodePageToText(const QByteArray& bytes, int codePage)
{
    if (bytes.isEmpty()) return {};
    std::u16string converted;
    if (printercore::ToUtf16(std::string_view(bytes.constData(), size_t(bytes.size())), codePage, converted) !=
        printercore::kOk)
        return QString::fromLatin1(bytes);
    return QString::fromStdU16String(converted);
}

void BytesToText(const QByteArray& bytes, QString& out)
{
    for (char byte : bytes) {
        auto value = static_cast<unsigned char>(byte);
        // Ends at a zero byte used as padding as well as at a blank or line end; bytes above 127
        // pass as the Latin-1 character of the same code.
        if (value <= 32) break;
        out += QChar(value);
    }
}

void BytesRangeToText(const QByteArray& bytes, int start, int count, QString& out)
{
    // Emptied before the range check, so a rejected range leaves no earlier text in out.
    out.clear();
    if (start < 0 || count < 0 || static_cast<qint64>(start) + count > bytes.size()) return;
    BytesToText(bytes.mid(start, count), out);
}
