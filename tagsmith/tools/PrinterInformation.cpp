/*
 * Reads the production date, print length and firmware version from the current printer and turns
 * the replies into display texts and plain values. ReadPrinterInformation opens the port, runs the
 * three reads one after another on that connection and closes it; each read picks key requests or
 * plain commands by the type lists. The parsing functions below touch no printer and take all they
 * need as arguments. A reply they reject comes back as an empty value, which the readers replace
 * by the read-error text.
 */
#include "PrinterInformation.h"

#include <QLocale>

#include "PrinterCMD.h"
#include "IniTexts.h"
#include "CodePageText.h"
#include "Detection.h"
#include "Numbers.h"
#include "PrinterBinding.h"
#include "ParameterBlock.h"
#include "mdlGlobal.h"
#include "TypeFunctions.h"

namespace {

// Fifteen significant digits and no exponent below 10^15: what the technician reads as the
// plain number.
QString ShortestDecimal(double value) { return QString::number(value, 'g', 15); }
// The number as the text shows it, so the value and the text never tell two stories.
double AsShown(double value) { return ShortestDecimal(value).toDouble(); }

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
    // The -1 lies outside every range the callers accept, so one range check covers both bad
    // characters and bad numbers. Callers pass at most two characters, so the sum cannot overflow.
    if (digits.isEmpty()) return -1;
    int value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Goes week - 1 times seven days on from 1 January, then back to the Monday of the week reached.
// The result can fall in the year before: 1 January 2025 is a Wednesday, so week 1 of 2025 gives
// 30 December 2024.
QDate MondayOfWeek(int year, int week)
{
    const QDate day = QDate(year, 1, 1).addDays(qint64(week - 1) * 7);
    return day.addDays(1 - day.dayOfWeek());
}

QString KeyValue(const char* quotedKey) { return KeyGetVal(QString::fromLatin1(quotedKey)); }

QString SerialNumber()
{
    // KeyGetProduceDateByGDS decides how the serial number is fetched; the similarly named
    // GetProduceDateByGDS in ReadProductionDateValue decides whether a stored date replaces it.
    // They are separate lists.
    if (ListedTrailing("GDS") || ListedEnclosed("KeyGetProduceDateByGDS")) return KeyValue(Key_serial_no);
    char buffer[32] = {};
    // An empty serial number makes ProductionWeekMonday answer an invalid date, which ends as the
    // read-error text.
    if (TsplBinding().SerialNumber(buffer) != 0) return {};
    QString serial;
    BytesToText(QByteArray(buffer, sizeof buffer), serial);
    return serial;
}

struct ProductionDate {
    QString text;
    QDate day;
};

ProductionDate ReadProductionDateValue()
{
    if (ListedEnclosed("GetProduceDateByGDS")) {
        const QString stored = KeyValue(Key_factory_produce_time);
        // Only the length decides whether the stored text is shown. Eight characters that form no
        // date, such as 20240230, are still shown as text while the day stays null.
        if (stored.size() != 8) return {ReadErrorText(), {}};
        return {stored, QDate::fromString(stored, QStringLiteral("yyyyMMdd"))};
    }
    const QDate monday =
        ProductionWeekMonday(SerialNumber(), ListedTrailing("Kestra_Serial"), QDate::currentDate());
    if (!monday.isValid()) return {ReadErrorText(), {}};
    return {QLocale::system().toString(monday, QLocale::ShortFormat), monday};
}

void ReadPrintLength(PrinterInformationTexts& texts)
{
    // Set before anything is asked, so each early return below leaves the error text in place and
    // the metres without a value.
    texts.printLength = ReadErrorText();
    if (ListedTrailing("GDS")) {
        const QString reply = KeyValue(Key_mileage);
        texts.printLengthMetres = MileageMetres(reply);
        if (texts.printLengthMetres) texts.printLength = MileageText(reply);
        return;
    }
    const QByteArray request(JourneyRequest);
    if (TsplBinding().Write(request.constData(), int32_t(request.size())) != 0) return;
    QByteArray reply;
    if (ReadWholeReply(JourneyReplyPauseMs, JourneyReplyLength, ReplyTrailingWaitMs, reply) != 0) return;
    const bool millimetres = ListedEnclosed("JourneyMM");
    texts.printLengthMetres = JourneyMetres(reply, millimetres);
    if (texts.printLengthMetres) texts.printLength = JourneyText(reply, millimetres);
}

void ReadFirmwareVersion(PrinterInformationTexts& texts)
{
    if (ListedTrailing("GDS")) {
        const QString version = KeyValue(Key_version);
        texts.firmwareVersion = version.isEmpty() ? ReadErrorText() : version;
        return;
    }
    QByteArray reply;
    RequestVersion(reply, ReplyTrailingWaitMs);
    const int replyLength = VersionReplyLength();
    // The reply is judged here by its length for the type; its bytes are copied into
    // firmwareVersionBytes only after it has been accepted.
    texts.firmwareVersion = VersionText(reply, replyLength);
    if (texts.firmwareVersion.isEmpty()) {
        texts.firmwareVersion = ReadErrorText();
        return;
    }
    for (char byte : reply) texts.firmwareVersionBytes.append(static_cast<uint8_t>(byte));
}

}  // namespace

std::optional<double> JourneyMetres(const QByteArray& reply, bool countsMillimetres)
{
    // Fewer bytes are a reply cut short, more are no counter: neither is a length.
    if (reply.size() != JourneyReplyLength) return std::nullopt;
    uint32_t counter = 0;
    // The cast to unsigned keeps bytes above 7F from being sign-extended into the higher bytes.
    // Example: 00 01 86 A0 is 100000, which gives 100 m when millimetres are counted and 100000 /
    // 10 * 3 / 100 = 300 m otherwise.
    for (char byte : reply) counter = (counter << 8) | static_cast<uint8_t>(byte);
    return AsShown(countsMillimetres ? counter / 1000.0 : counter / 10.0 * 3 / 100);
}

QString JourneyText(const QByteArray& reply, bool countsMillimetres)
{
    const std::optional<double> metres = JourneyMetres(reply, countsMillimetres);
    return metres ? ShortestDecimal(*metres) + QStringLiteral(" (m)") : QString();
}

std::optional<double> MileageMetres(const QString& reply)
{
    bool ok = false;
    const qlonglong units = reply.trimmed().toLongLong(&ok, 10);
    // A head that has printed less than nothing has not answered.
    if (!ok || units < 0) return std::nullopt;
    // A reply of 1234 gives 1234 * 2.54 / 100 = 31.3436, rounded to 31.34, which MileageText shows
    // as 31.34m.
    return AsShown(RoundDecimals(2, units * 2.54 / 100));
}

QString MileageText(const QString& reply)
{
    const std::optional<double> metres = MileageMetres(reply);
    return metres ? ShortestDecimal(*metres) + QStringLiteral("m") : QString();
}

QString VersionText(const QByteArray& reply, int replyLength)
{
    if (!VersionReplyFits(reply, replyLength)) return {};
    auto part = [&](int i) { return QString::number(static_cast<uint8_t>(reply[i])); };
    QString text = QStringLiteral("V ") + part(0) + u'.' + part(1) + u'.' + part(2);
    // The bytes 1, 2, 3, 4 give "V 1.2.3.Beta4"; with a fourth byte of 0, or none, the text ends
    // at "V 1.2.3".
    if (reply.size() == 4 && reply[3] != 0) text += QStringLiteral(".Beta") + part(3);
    return text;
}

QDate ProductionWeekMonday(const QString& serialNumber, bool customerLayout, const QDate& today)
{
    if (serialNumber.isEmpty() || serialNumber.startsWith(QStringLiteral("XXXXX")) || !today.isValid()) return {};
    if (customerLayout) {
        if (serialNumber.size() < 4) return {};
        const int yearCode = DigitsValue(serialNumber.mid(0, 2));
        // A failed DigitsValue becomes -41 here and is caught by week < 1, as a failed year code
        // is by yearCode < 40. Example: 6450 is year 64 - 40 = 24 and week 50 - 40 = 10, so Monday
        // 4 March 2024.
        const int week = DigitsValue(serialNumber.mid(2, 2)) - 40;
        // Two digits of the year since 2000, so 2000 to 2059 (years 2000 to 2009 included).
        if (yearCode < 40 || week < 1 || week > 53) return {};
        const QDate monday = MondayOfWeek(2000 + yearCode - 40, week);
        // A printer is not made in a week still to come.
        return monday <= today ? monday : QDate();
    }
    // A serial number shorter than 7 characters is kept whole, which is why the length is checked
    // again before the digits are taken.
    const QString kept = serialNumber.right(7);
    if (kept.size() < 3) return {};
    const int yearDigit = DigitsValue(kept.mid(0, 1));
    const int week = DigitsValue(kept.mid(1, 2));
    if (yearDigit < 0 || week < 1 || week > 53) return {};
    // One digit of the year: the latest year ending in it whose week has begun by today.
    const int year = today.year() / 10 * 10 + yearDigit;
    const QDate monday = MondayOfWeek(year, week);
    // With today in June 2025, digit 4 and week 10 give 4 March 2024. Digit 8 would give 2028,
    // which is still to come, so the year becomes 2018 and the date 5 March 2018.
    return monday <= today ? monday : MondayOfWeek(year - 10, week);
}

QString ReadProductionDate() { return ReadProductionDateValue().text; }

bool ReadPrinterInformation(PrinterInformationTexts& texts)
{
    // Clears what an earlier call left, so a failed open does not leave another printer's facts in
    // texts.
    texts = {};
    const int32_t opened = TsplBinding().Open(CurPortString);
    // A port that is already open counts as opened, and is closed at the end like one opened here.
    if (opened != 0 && opened != kPortAlreadyOpen) {
        ShowOpenError(opened);
        return false;
    }
    const ProductionDate production = ReadProductionDateValue();
    texts.productionDate = production.text;
    texts.productionDay = production.day;
    ReadPrintLength(texts);
    ReadFirmwareVersion(texts);
    TsplBinding().Close();
    return true;
}
