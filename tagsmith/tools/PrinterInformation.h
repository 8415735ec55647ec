// Identity of the current printer: production date, print length and firmware version, read
// from the printer and turned into the texts the information window shows. No widgets, so a
// command-line front end can print the same facts.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// The plain request of the journey counter, for printers that do not speak the key protocol,
// the pause before its reply is read and the reply's length.
inline constexpr char JourneyRequest[] = "ZZZGETJOURNEY\r\n";
inline constexpr int JourneyReplyPauseMs = 600;
inline constexpr int JourneyReplyLength = 4;
// How long the rest of an overlong reply may take once the bytes asked for have come. The
// window asks for the version after the journey counter on the same connection: bytes left
// over from one reply must not be read as the next.
inline constexpr int ReplyTrailingWaitMs = 20;

// The print length from the journey counter's reply, exactly 4 bytes, most significant first:
// counter / 1000 metres when the counter counts millimetres, else counter / 10 * 3 / 100, as
// the number the text shows. None for a reply of any other length.
std::optional<double> JourneyMetres(const QByteArray& reply, bool countsMillimetres);
// The same as " (m)" text; empty when there is no value.
QString JourneyText(const QByteArray& reply, bool countsMillimetres);
// The print length from the key "mileage" reply: the integer times 2.54 / 100, rounded to two
// decimals. None when the reply is not a whole decimal number of at least 0.
std::optional<double> MileageMetres(const QString& reply);
// The same followed by "m"; empty when there is no value.
QString MileageText(const QString& reply);
// "V major.minor.build" from a version reply that fits the type (VersionReplyFits with the
// type's reply length), with ".Beta" and the fourth byte appended when there is one and it is
// not 0. Empty for any other reply.
QString VersionText(const QByteArray& reply, int replyLength);

// The week the serial number says the printer was made in, as the Monday of that week; today
// is the date the serial number is read on. Standard layout: of the last 7 characters, the 1st
// is the last digit of the year and the 2nd and 3rd the week; the year is the one of today's
// decade with that last digit, or of the decade before when that would put the week after
// today. Customer layout: the first 4 characters are the year since 2000 plus 40 and the week
// plus 40, two digits each. Invalid (null) when the serial number is empty, starts with
// "XXXXX", is too short, has anything but digits where the numbers stand, names a week outside
// 1 to 53, or (customer layout) a week after today.
QDate ProductionWeekMonday(const QString& serialNumber, bool customerLayout, const QDate& today);

// What the information window shows; each value is either the fact or the read-error text.
struct PrinterInformationTexts {
    QString productionDate;
    QString printLength;
    QString firmwareVersion;
    // The same facts as values, where the printer gave them as numbers (for tagsmith-cli --json).
    QDate productionDay;                      // null when not read, or stored other than as yyyyMMdd
    std::optional<double> printLengthMetres;  // the number the text shows
    QList<int> firmwareVersionBytes;          // the reply of a plain type: major, minor, build[, beta]
};

// The whole exchange with the current printer, on CurPortString through the TSPL binding (key
// requests through the protocol-switched operations). False when the port could not be opened:
// the open error has been shown and nothing was asked. The port is closed again in every case.
bool ReadPrinterInformation(PrinterInformationTexts& texts);
// The production date alone, for a port the caller has opened: the date in the system's short
// format, the stored "factory_produce_time" text, or the read-error text.
QString ReadProductionDate();
