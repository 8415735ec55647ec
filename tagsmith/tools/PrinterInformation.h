// Identity of the current printer: production date, print length and firmware version, read
// from the printer and turned into the texts the information window shows. No widgets, so a
// command-line front end can print the same facts.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <cstdint>

// The plain requests of printers that do not speak the key protocol.
inline constexpr char JourneyRequest[] = "ZZZGETJOURNEY\r\n";
inline constexpr char VersionRequest[] = "ZZZGETVERSION\r\n";
// Pauses between those requests and the reads of their replies.
inline constexpr int JourneyReplyPauseMs = 600;
inline constexpr int VersionReplyPauseMs = 100;

// The print length from the journey counter's reply (at most 4 bytes, most significant first;
// missing bytes count as 0): counter / 1000 metres when the counter counts millimetres, else
// counter / 10 * 3 / 100, as " (m)" text. Empty for an empty reply.
QString JourneyText(const QByteArray& reply, bool countsMillimetres);
// The print length from the key "mileage" reply: the integer times 2.54 / 100, rounded to two
// decimals, followed by "m". Empty when the reply is not a whole decimal number.
QString MileageText(const QString& reply);
// "V major.minor.build" from a reply of exactly 3 bytes, or of 4 with ".Beta" and the fourth
// byte appended when it is not 0. Empty for any other length.
QString VersionText(const QByteArray& reply);

// The week the serial number says the printer was made in, as the Monday of that week.
// Standard layout: of the last 7 characters, the 1st is the last digit of the year (the
// century and decade come from currentYear) and the 2nd and 3rd the week. Customer layout:
// the first 4 characters are the year since 2000 plus 40 and the week plus 40, two digits
// each. Invalid (null) when the serial number is empty, starts with "XXXXX", is too short or
// has anything but digits where the numbers stand.
QDate ProductionWeekMonday(const QString& serialNumber, bool customerLayout, int currentYear);

// What the information window shows; each value is either the fact or the read-error text.
struct PrinterInformationTexts {
    QString productionDate;
    QString printLength;
    QString firmwareVersion;
};

// The whole exchange with the current printer, on CurPortString through the TSPL binding (key
// requests through the protocol-switched operations). False when the port could not be opened:
// the open error has been shown and nothing was asked. The port is closed again in every case.
bool ReadPrinterInformation(PrinterInformationTexts& texts);
// The production date alone, for a port the caller has opened: the date in the system's short
// format, the stored "factory_produce_time" text, or the read-error text.
QString ReadProductionDate();
