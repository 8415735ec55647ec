// Printer information: the conversions of the replies, and the window's whole exchange with a
// virtual printer for plain and key-protocol types, with its failure paths.
#include <QLabel>
#include <QPushButton>
#include <QLocale>
#include <QRegularExpression>

#include "FormPrinterInformation.h"
#include "PrinterInformation.h"
#include "tools_fixture.h"
#include "IniTexts.h"

namespace toolstest {
namespace {

// ---- conversions ----

struct JourneyCase {
    std::string reply;
    bool millimetres;
    const char* shown;
};

TEST(PrinterInformationTexts, JourneyCounterIsFourBytesBigEndianWithBothFormulas)
{
    const JourneyCase cases[] = {
        {std::string("\x00\x00\x27\x10", 4), true, "10 (m)"},
        {std::string("\x00\x00\x27\x10", 4), false, "30 (m)"},
        // Unsigned: the top bit is part of the count, not a sign.
        {std::string("\xFF\xFF\xFF\xFF", 4), true, "4294967.295 (m)"},
        {std::string("\x00\x00\x30\x39", 4), false, "37.035 (m)"},
        {std::string("\x00\x00\x00\x01", 4), false, "0.003 (m)"},
        // A reply cut short is no counter: two bytes 00 01 are not 65536 m.
        {std::string("\x00\x01", 2), true, ""},
        {std::string("\x00\x00\x27", 3), false, ""},
        {std::string("\x00\x00\x27\x10\x00", 5), true, ""},
        {std::string(), false, ""},
    };
    for (const JourneyCase& c : cases) {
        EXPECT_EQ(JourneyText(Q(c.reply), c.millimetres), QString::fromLatin1(c.shown)) << c.shown;
        // The value is the number the text shows.
        const std::optional<double> metres = JourneyMetres(Q(c.reply), c.millimetres);
        EXPECT_EQ(metres.has_value(), *c.shown != 0) << c.shown;
        if (metres) EXPECT_EQ(QString::number(*metres, 'g', 15) + QStringLiteral(" (m)"), QString::fromLatin1(c.shown));
    }
}

TEST(PrinterInformationTexts, MileageIsInchTenthsRoundedToTwoPlaces)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1000", "25.4m"},
        {"1", "0.03m"},
        {"3", "0.08m"},
        {"123456", "3135.78m"},
        {" 40 ", "1.02m"},
        {"0", "0m"},
        {"", ""},
        {"12a", ""},
        {"1.5", ""},
        {"abc", ""},
        {"-5", ""},
    };
    for (const auto& [reply, shown] : cases)
        EXPECT_EQ(MileageText(QString::fromLatin1(reply)), QString::fromLatin1(shown)) << reply;
}

TEST(PrinterInformationTexts, VersionOfTheLengthTheTypeAnswersWith)
{
    const struct {
        std::string reply;
        int replyLength;  // of the type
        const char* shown;
    } cases[] = {
        {std::string("\x01\x02\x03", 3), 3, "V 1.2.3"},
        {std::string("\xC8\x0A\xFF", 3), 3, "V 200.10.255"},
        {std::string("\x01\x02\x03\x00", 4), 4, "V 1.2.3"},
        {std::string("\x01\x02\x03\x04", 4), 4, "V 1.2.3.Beta4"},
        // A release of a four-byte type may leave the beta byte out.
        {std::string("\x01\x02\x03", 3), 4, "V 1.2.3"},
        // A three-byte type answering four: no version, neither 1.2.3 nor a beta the type has not.
        {std::string("\x01\x02\x03\x04", 4), 3, ""},
        {std::string("\x01\x02\x03\x00", 4), 3, ""},
        {std::string("\x01\x02\x03\x04\x05", 5), 4, ""},
        {std::string("\x01\x02", 2), 3, ""},
        {std::string(), 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionText(Q(c.reply), c.replyLength), QString::fromLatin1(c.shown)) << c.reply.size() << " bytes, type of " << c.replyLength;
}

struct SerialCase {
    const char* serial;
    bool customer;
    QDate today;
    QDate monday;  // null: read error
};

TEST(PrinterInformationTexts, ProductionWeekFromBothSerialLayouts)
{
    const QDate today(2026, 12, 16);  // a Wednesday
    const SerialCase cases[] = {
        // Standard layout, read in 2026: year digit 5 -> 2025, week 23.
        {"AB5230001", false, today, QDate(2025, 6, 2)},
        // 2025 begins on a Wednesday: week 1 starts on Monday 30 December 2024.
        {"5010001", false, today, QDate(2024, 12, 30)},
        // Only the last seven characters count.
        {"99999995010001", false, today, QDate(2024, 12, 30)},
        // Shorter than seven: all of it.
        {"62512", false, today, QDate(2026, 6, 15)},
        // 2026 begins on a Thursday; a Monday start stays where it is (2024 begins on one).
        {"6010000", false, today, QDate(2025, 12, 29)},
        {"4010000", false, today, QDate(2024, 1, 1)},
        // The week of today is this decade's; a week still to come is the decade before's.
        {"6510000", false, today, QDate(2026, 12, 14)},
        {"6520000", false, today, QDate(2016, 12, 19)},
        {"9010000", false, today, QDate(2018, 12, 31)},
        // From 2030 on, a printer made in the 2020s still shows a date in the 2020s.
        {"9010000", false, QDate(2030, 3, 1), QDate(2029, 1, 1)},
        {"5230000", false, QDate(2030, 3, 1), QDate(2025, 6, 2)},
        {"0050000", false, QDate(2030, 3, 1), QDate(2030, 1, 28)},
        // Weeks run from 1 to 53.
        {"5000000", false, today, QDate()},
        {"5540000", false, today, QDate()},
        {"5530000", false, today, QDate(2025, 12, 29)},
        // Customer layout: 64 -> 2024, 52 -> week 12.
        {"6452XYZ", true, today, QDate(2024, 3, 18)},
        // Years 2000 to 2009 are 2000 + n, not "20" followed by a single digit.
        {"4541", true, today, QDate(2004, 12, 27)},
        // Week 00 and week 54 are no weeks; a week after today is no production date.
        {"6340", true, today, QDate()},
        {"6394", true, today, QDate()},
        {"7052", true, today, QDate()},
        {"6691", true, today, QDate(2026, 12, 14)},
        {"6692", true, today, QDate()},
        {"", false, today, QDate()},
        {"XXXXX12345", false, today, QDate()},
        {"XXXXX", true, today, QDate()},
        {"5A30001", false, today, QDate()},  // letter in the week
        {"Z230001", false, today, QDate()},  // letter in the year
        {"52", false, today, QDate()},       // too short for a week
        {"64A2", true, today, QDate()},
        {"3952", true, today, QDate()},  // before 2000
        {"645", true, today, QDate()},
    };
    for (const SerialCase& c : cases)
        EXPECT_EQ(ProductionWeekMonday(QString::fromLatin1(c.serial), c.customer, c.today), c.monday)
            << c.serial << " on " << c.today.toString(Qt::ISODate).toStdString();
}

// ---- the window against the virtual printer ----

QString ShortDate(const QDate& date) { return QLocale::system().toString(date, QLocale::ShortFormat); }

class PrinterInformationWindow : public ToolTest {
protected:
    T_frmPrinterInformation* ShowInformation() { return Show<T_frmPrinterInformation>("T_frmPrinterInformation"); }

    struct Shown {
        QString date, length, version;
    };
    Shown Values(T_frmPrinterInformation* window) const
    {
        return {window->lblProduceDateV->text(), window->lblPrintLengthV->text(), window->lblFirmwareVerV->text()};
    }
};

struct ExchangeCase {
    const char* name;
    std::map<QString, QString> typeTable;  // type "T1" is the current type
    std::function<void(virtualprinter::Profile&)> profile;
    std::vector<std::string> requests;  // everything the printer must receive, in order
    QString date, length, version;
};

const std::vector<ExchangeCase>& ExchangeCases()
{
    static const std::vector<ExchangeCase> cases = {
        {"plain_type_customer_serial",
         {{"Kestra_Serial", ",T1,"}},
         [](virtualprinter::Profile& p) {
             p.serialNumber = "6452000001";
             p.journey = 10000;
             p.version = {1, 2, 3};
         },
         {"ZZZGETSN\r\n", "ZZZGETJOURNEY\r\n", "ZZZGETVERSION\r\n"},
         ShortDate(QDate(2024, 3, 18)),
         "30 (m)",
         "V 1.2.3"},
        {"millimetre_journey_four_byte_beta_version",
         {{"Kestra_Serial", ",T1,"}, {"JourneyMM", ",T1,"}, {"VersionLength4", ",T1,"}},
         [](virtualprinter::Profile& p) {
             p.serialNumber = "4541";
             p.journey = 10000;
             p.version = {1, 2, 3, 4};
         },
         {"ZZZGETSN\r\n", "ZZZGETJOURNEY\r\n", "ZZZGETVERSION\r\n"},
         ShortDate(QDate(2004, 12, 27)),
         "10 (m)",
         "V 1.2.3.Beta4"},
        {"key_protocol_type_asks_by_key",
         {{"GDS", ",T1,"}, {"Kestra_Serial", ",T1,"}},
         [](virtualprinter::Profile& p) {
             p.keys["serial_no"] = "6452ABCD";
             p.keys["mileage"] = "1000";
             p.keys["version"] = "V3.1.4";
         },
         {GetVal("serial_no"), GetVal("mileage"), GetVal("version")},
         ShortDate(QDate(2024, 3, 18)),
         "25.4m",
         "V3.1.4"},
        {"stored_production_date",
         {{"GDS", ",T1,"}, {"GetProduceDateByGDS", ",T1,"}},
         [](virtualprinter::Profile& p) {
             p.keys["factory_produce_time"] = "20250616";
             p.keys["mileage"] = "3";
             p.keys["version"] = "2.0";
         },
         {GetVal("factory_produce_time"), GetVal("mileage"), GetVal("version")},
         "20250616",
         "0.08m",
         "2.0"},
        {"serial_by_key_on_a_plain_type",
         {{"KeyGetProduceDateByGDS", ",T1,"}, {"Kestra_Serial", ",T1,"}},
         [](virtualprinter::Profile& p) {
             p.keys["serial_no"] = "6452";
             p.serialNumber = "XXXXX";
             p.version = {9, 8, 7};
         },
         {GetVal("serial_no"), "ZZZGETJOURNEY\r\n", "ZZZGETVERSION\r\n"},
         ShortDate(QDate(2024, 3, 18)),
         "30 (m)",
         "V 9.8.7"},
    };
    return cases;
}

TEST_F(PrinterInformationWindow, EachTypeAsksItsOwnWayByteForByte)
{
    for (const ExchangeCase& c : ExchangeCases()) {
        SCOPED_TRACE(c.name);
        WriteTypeTable(c.typeTable);
        CurPrinterType = QStringLiteral("T1");
        virtualprinter::Profile profile;
        c.profile(profile);
        StartPrinter(profile);
        auto* window = ShowInformation();
        ASSERT_TRUE(window);
        const Shown shown = Values(window);
        EXPECT_EQ(shown.date, c.date);
        EXPECT_EQ(shown.length, c.length);
        EXPECT_EQ(shown.version, c.version);
        std::vector<Bytes> expected;
        for (const std::string& request : c.requests) expected.push_back(B(request));
        EXPECT_EQ(Received(), expected);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(TsplBinding().Close(), PortNotOpen);
    }
}

TEST_F(PrinterInformationWindow, JourneyWaitsSixHundredAndVersionOneHundredMilliseconds)
{
    StartPrinter({});
    ASSERT_TRUE(ShowInformation());
    const std::vector<int> pauses = Pauses();
    EXPECT_NE(std::find(pauses.begin(), pauses.end(), 600), pauses.end());
    EXPECT_NE(std::find(pauses.begin(), pauses.end(), 100), pauses.end());
}

TEST_F(PrinterInformationWindow, OpenFailureShowsTheCodeAndLeavesTheValuesEmpty)
{
    CurPortString = QStringLiteral("MEM,no-such-printer");
    auto* window = ShowInformation();
    ASSERT_TRUE(window);
    ASSERT_EQ(ui.messages.size(), 1u);
    // The open text, then the port or the cause, and the result code.
    EXPECT_TRUE(ui.messages[0].text.startsWith(SharedText(QStringLiteral("_Err_OpenPort")))) << ui.messages[0].text.toStdString();
    EXPECT_TRUE(ui.messages[0].text.contains(QRegularExpression(QStringLiteral("-[0-9]+")))) << ui.messages[0].text.toStdString();
    EXPECT_EQ(ui.messages[0].caption, SharedText(QStringLiteral("_MSG_Title_Error")));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    const Shown shown = Values(window);
    EXPECT_TRUE(shown.date.isEmpty() && shown.length.isEmpty() && shown.version.isEmpty());
}

// A fault that spoils some replies: the spoilt values show the read error, the others are
// still asked and shown, and the port is let go.
struct FailureCase {
    const char* name;
    std::map<QString, QString> typeTable;
    std::function<void(virtualprinter::VirtualPrinter&)> spoil;
    bool dateFails, lengthFails, versionFails;
};

TEST_F(PrinterInformationWindow, SpoiltRepliesShowTheReadErrorForThatValueOnly)
{
    const FailureCase cases[] = {
        {"silence", {}, [](auto& p) { virtualprinter::Faults f; f.silence = true; p.setFaults(f); }, true, true, true},
        // Two bytes: no line end for the serial number, too few for a journey counter or a
        // version.
        {"short_replies", {{"Kestra_Serial", ",T1,"}}, [](auto& p) { virtualprinter::Faults f; f.shortReply = 2; p.setFaults(f); }, true, true, true},
        {"three_journey_bytes", {{"Kestra_Serial", ",T1,"}}, [](auto& p) { virtualprinter::Faults f; f.shortReply = 3; p.setFaults(f); }, true, true, false},
        {"mileage_not_a_number", {{"GDS", ",T1,"}, {"Kestra_Serial", ",T1,"}}, [](auto& p) { p.setKey("mileage", "lots"); }, false, true, false},
        {"empty_mileage_and_version", {{"GDS", ",T1,"}, {"Kestra_Serial", ",T1,"}}, [](auto& p) { p.setKey("mileage", ""); p.setKey("version", ""); }, false, true, true},
        {"letters_in_the_week", {{"GDS", ",T1,"}}, [](auto& p) { p.setKey("serial_no", "AB5X30001"); }, true, false, false},
        {"serial_not_set", {{"GDS", ",T1,"}}, [](auto& p) { p.setKey("serial_no", "XXXXX00001"); }, true, false, false},
        {"stored_date_of_seven", {{"GDS", ",T1,"}, {"GetProduceDateByGDS", ",T1,"}}, [](auto& p) { p.setKey("factory_produce_time", "2025061"); }, true, false, false},
        {"stored_date_of_nine", {{"GDS", ",T1,"}, {"GetProduceDateByGDS", ",T1,"}}, [](auto& p) { p.setKey("factory_produce_time", "202506161"); }, true, false, false},
    };
    const QString readError = SharedText(QStringLiteral("_Err_ReadData"));
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTypeTable(c.typeTable);
        CurPrinterType = QStringLiteral("T1");
        virtualprinter::Profile profile;
        profile.serialNumber = "6452000001";
        profile.keys["serial_no"] = "6452000001";
        profile.keys["mileage"] = "1000";
        StartPrinter(profile);
        c.spoil(*printer);
        auto* window = ShowInformation();
        ASSERT_TRUE(window);
        const Shown shown = Values(window);
        EXPECT_EQ(shown.date == readError, c.dateFails) << shown.date.toStdString();
        EXPECT_EQ(shown.length == readError, c.lengthFails) << shown.length.toStdString();
        EXPECT_EQ(shown.version == readError, c.versionFails) << shown.version.toStdString();
        EXPECT_FALSE(shown.date.isEmpty() || shown.length.isEmpty() || shown.version.isEmpty());
        // All three were asked whatever failed.
        EXPECT_EQ(Received().size(), 3u);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(TsplBinding().Close(), PortNotOpen);
    }
}

// A version reply longer or shorter than the type's is no version, whether the reply is read
// after the fixed pause or as soon as it is there, in one piece or byte by byte.
TEST_F(PrinterInformationWindow, AVersionReplyOfTheWrongLengthIsAReadError)
{
    const struct {
        const char* name;
        bool fourByteType;
        std::vector<uint8_t> version;
        bool answerDriven;
        int pieceGapMs;  // > 0: the printer sends a byte at a time
        const char* shown;
    } cases[] = {
        {"three_byte_type_answering_four", false, {1, 2, 3, 4}, false, 0, nullptr},
        {"three_byte_type_answering_four_at_once", false, {1, 2, 3, 4}, true, 0, nullptr},
        {"three_byte_type_answering_four_byte_by_byte", false, {1, 2, 3, 4}, true, 5, nullptr},
        {"three_byte_type_answering_four_with_release_byte", false, {1, 2, 3, 0}, true, 0, nullptr},
        {"four_byte_type_answering_three", true, {1, 2, 3}, true, 0, "V 1.2.3"},
        {"four_byte_type_answering_four_byte_by_byte", true, {1, 2, 3, 9}, true, 5, "V 1.2.3.Beta9"},
        {"three_byte_type_byte_by_byte", false, {7, 8, 9}, true, 5, "V 7.8.9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTypeTable(c.fourByteType ? std::map<QString, QString>{{"VersionLength4", ",T1,"}} : std::map<QString, QString>{});
        CurPrinterType = QStringLiteral("T1");
        if (c.answerDriven) SetPauseHook(nullptr);
        virtualprinter::Profile profile;
        profile.keyProtocol = false;
        profile.serialNumber = "AB5230001";
        profile.journey = 10000;
        profile.version = c.version;
        profile.faults.pieceBytes = c.pieceGapMs > 0 ? 1 : 0;
        profile.faults.pieceGapMs = c.pieceGapMs;
        StartPrinter(profile);
        auto* window = ShowInformation();
        ASSERT_TRUE(window);
        const Shown shown = Values(window);
        EXPECT_EQ(shown.version, c.shown ? QString::fromLatin1(c.shown) : SharedText(QStringLiteral("_Err_ReadData")));
        EXPECT_EQ(shown.length, QStringLiteral("30 (m)"));
        EXPECT_EQ(shown.date, ShortDate(QDate(2025, 6, 2)));
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(TsplBinding().Close(), PortNotOpen);
    }
}

TEST_F(PrinterInformationWindow, TextsComeFromTheLanguageFile)
{
    StartPrinter({});
    auto* window = ShowInformation();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), Lang("FormPrinterInformation_Caption"));
    EXPECT_EQ(window->lblProduceDate->text(), Lang("FormPrinterInformation_lblProduceDate"));
    EXPECT_EQ(window->lblPrintLength->text(), Lang("FormPrinterInformation_lblPrintLength"));
    EXPECT_EQ(window->lblFirmwareVer->text(), Lang("FormPrinterInformation_lblFirmwareVer"));
    EXPECT_EQ(window->btnClose->text(), Lang("_Close"));
    EXPECT_FALSE(window->windowTitle().isEmpty());
}

}  // namespace
}  // namespace toolstest
