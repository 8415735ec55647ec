#include "PrinterInformation.h"

#include <QLocale>

#include "PrinterCMD.h"
#include "IniTexts.h"
#include "CodePageText.h"
#include "Numbers.h"
#include "PrinterBinding.h"
#include "ParameterBlock.h"
#include "mdlGlobal.h"

namespace {

// Fifteen significant digits and no exponent below 10^15: what the technician reads as the
// plain number.
QString ShortestDecimal(double value) { return QString::number(value, 'g', 15); }

bool ListedTrailing(const char* key)
{
    return TypeListedTrailing(CurPrinterType, ParameterSetValue(QString::fromLatin1(key)));
}

bool ListedEnclosed(const char* key)
{
    return TypeListedEnclosed(CurPrinterType, ParameterSetValue(QString::fromLatin1(key)));
}

QString ReadErrorText() { return SharedText(QStringLiteral("_Err_ReadData")); }

// A run of decimal digits as a number; -1 when a character is not a digit or the run is empty.
int DigitsValue(const QString& digits)
{
    if (digits.isEmpty()) return -1;
    int value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Writes a plain request through the TSPL binding and reads at most size bytes, waiting until
// they are there or the pause is over. The bytes that arrived; none when the write or the read
// failed.
QByteArray PlainExchange(const char* request, int pauseMs, int size)
{
    const QByteArray bytes(request);
    if (TsplBinding().Write(bytes.constData(), int32_t(bytes.size())) != 0) return {};
    QByteArray reply(size, '\0');
    int32_t received = 0;
    if (TsplBinding().ReadAfter(pauseMs, reply.data(), size, &received) != 0) return {};
    reply.truncate(qBound(0, int(received), size));
    return reply;
}

QString KeyValue(const char* quotedKey) { return KeyGetVal(QString::fromLatin1(quotedKey)); }

QString SerialNumber()
{
    if (ListedTrailing("GDS") || ListedEnclosed("KeyGetProduceDateByGDS")) return KeyValue(Key_serial_no);
    char buffer[32] = {};
    if (TsplBinding().SerialNumber(buffer) != 0) return {};
    QString serial;
    BytesToText(QByteArray(buffer, sizeof buffer), serial);
    return serial;
}

QString PrintLength()
{
    if (ListedTrailing("GDS")) {
        const QString text = MileageText(KeyValue(Key_mileage));
        return text.isEmpty() ? ReadErrorText() : text;
    }
    const QByteArray reply = PlainExchange(JourneyRequest, JourneyReplyPauseMs, 4);
    if (reply.isEmpty()) return ReadErrorText();
    return JourneyText(reply, ListedEnclosed("JourneyMM"));
}

QString FirmwareVersion()
{
    if (ListedTrailing("GDS")) {
        const QString version = KeyValue(Key_version);
        return version.isEmpty() ? ReadErrorText() : version;
    }
    const int length = ListedTrailing("VersionLength4") ? 4 : 3;
    const QString text = VersionText(PlainExchange(VersionRequest, VersionReplyPauseMs, length));
    return text.isEmpty() ? ReadErrorText() : text;
}

}  // namespace

QString JourneyText(const QByteArray& reply, bool countsMillimetres)
{
    if (reply.isEmpty()) return {};
    uint32_t counter = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t byte = i < reply.size() ? static_cast<uint8_t>(reply[i]) : 0;
        counter = (counter << 8) | byte;
    }
    const double metres = countsMillimetres ? counter / 1000.0 : counter / 10.0 * 3 / 100;
    return ShortestDecimal(metres) + QStringLiteral(" (m)");
}

QString MileageText(const QString& reply)
{
    bool ok = false;
    const qlonglong units = reply.trimmed().toLongLong(&ok, 10);
    if (!ok) return {};
    return ShortestDecimal(RoundDecimals(2, units * 2.54 / 100)) + QStringLiteral("m");
}

QString VersionText(const QByteArray& reply)
{
    if (reply.size() != 3 && reply.size() != 4) return {};
    auto part = [&](int i) { return QString::number(static_cast<uint8_t>(reply[i])); };
    QString text = QStringLiteral("V ") + part(0) + u'.' + part(1) + u'.' + part(2);
    if (reply.size() == 4 && reply[3] != 0) text += QStringLiteral(".Beta") + part(3);
    return text;
}

QDate ProductionWeekMonday(const QString& serialNumber, bool customerLayout, int currentYear)
{
    if (serialNumber.isEmpty() || serialNumber.startsWith(QStringLiteral("XXXXX"))) return {};
    int year = 0;
    int week = 0;
    if (customerLayout) {
        if (serialNumber.size() < 4) return {};
        const int yearCode = DigitsValue(serialNumber.mid(0, 2));
        const int weekCode = DigitsValue(serialNumber.mid(2, 2));
        // Two digits of the year since 2000, so 2000 to 2059 (years 2000 to 2009 included).
        if (yearCode < 40 || weekCode < 0) return {};
        year = 2000 + yearCode - 40;
        week = weekCode - 40;
    } else {
        const QString kept = serialNumber.right(7);
        if (kept.size() < 3) return {};
        const int yearDigit = DigitsValue(kept.mid(0, 1));
        const int weekDigits = DigitsValue(kept.mid(1, 2));
        if (yearDigit < 0 || weekDigits < 0) return {};
        year = currentYear / 10 * 10 + yearDigit;
        week = weekDigits;
    }
    const QDate day = QDate(year, 1, 1).addDays(qint64(week - 1) * 7);
    return day.addDays(1 - day.dayOfWeek());
}

QString ReadProductionDate()
{
    if (ListedEnclosed("GetProduceDateByGDS")) {
        const QString stored = KeyValue(Key_factory_produce_time);
        return stored.size() == 8 ? stored : ReadErrorText();
    }
    const QDate monday = ProductionWeekMonday(SerialNumber(), ListedTrailing("Kestra_Serial"),
                                              QDate::currentDate().year());
    if (!monday.isValid()) return ReadErrorText();
    return QLocale::system().toString(monday, QLocale::ShortFormat);
}

bool ReadPrinterInformation(PrinterInformationTexts& texts)
{
    texts = {};
    const int32_t opened = TsplBinding().Open(CurPortString);
    if (opened != 0 && opened != kPortAlreadyOpen) {
        ShowOpenError(opened);
        return false;
    }
    texts.productionDate = ReadProductionDate();
    texts.printLength = PrintLength();
    texts.firmwareVersion = FirmwareVersion();
    TsplBinding().Close();
    return true;
}
