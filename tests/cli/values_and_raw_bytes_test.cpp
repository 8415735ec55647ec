// What tagsmith-cli says about a printer is what the printer said, and what it sends is what the
// user wrote: info and status as values beside their texts, a reply of the wrong length as an
// error, and raw data that either goes out byte for byte or not at all.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli_fixture.h"

namespace clitest {
namespace {

QJsonObject JsonOf(const CliRun& run)
{
    const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8());
    EXPECT_TRUE(document.isObject()) << run.out.toStdString() << run.err.toStdString();
    return document.object();
}

class ValuesTest : public CliTest {
protected:
    CliRun Json(int row, const QStringList& arguments)
    {
        return Cli(QStringList{QStringLiteral("--json"), QStringLiteral("-p"), QString::number(row)} + arguments);
    }
};

TEST_F(ValuesTest, InfoGivesNumbersAsNumbersBesideTheTexts)
{
    // The K31 answers the plain requests (serial K31A2406150381: year digit 6, week 15; a
    // millimetre journey counter of 86250); the QA answers by key (stored date 20241105).
    const int k31 = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    const int qa = AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));

    const CliRun plain = Json(k31, {QStringLiteral("info")});
    EXPECT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const QJsonObject k31Info = JsonOf(plain);
    EXPECT_EQ(k31Info.value(QStringLiteral("printLength")).toString(), QStringLiteral("86.25 (m)"));
    ASSERT_TRUE(k31Info.value(QStringLiteral("printLengthMetres")).isDouble());
    EXPECT_EQ(k31Info.value(QStringLiteral("printLengthMetres")).toDouble(), 86.25);
    EXPECT_EQ(k31Info.value(QStringLiteral("productionDateIso")).toString(), QStringLiteral("2026-04-06"));
    EXPECT_FALSE(k31Info.value(QStringLiteral("productionDate")).toString().isEmpty());
    EXPECT_EQ(k31Info.value(QStringLiteral("firmwareVersion")).toString(), QStringLiteral("V 1.2.3"));
    EXPECT_EQ(k31Info.value(QStringLiteral("firmwareVersionBytes")).toArray(), (QJsonArray{1, 2, 3}));

    const CliRun key = Json(qa, {QStringLiteral("info")});
    EXPECT_EQ(key.exitCode, 0) << key.err.toStdString();
    const QJsonObject qaInfo = JsonOf(key);
    EXPECT_EQ(qaInfo.value(QStringLiteral("printLengthMetres")).toDouble(-1), 3175.0);
    EXPECT_EQ(qaInfo.value(QStringLiteral("productionDateIso")).toString(), QStringLiteral("2024-11-05"));
    // A version given as text by key has no bytes.
    EXPECT_TRUE(qaInfo.value(QStringLiteral("firmwareVersionBytes")).isNull());
}

TEST_F(ValuesTest, AVersionReplyLongerThanTheTypesIsAReadErrorNotAVersion)
{
    // A K31 answers the version request with three bytes; this one sends four.
    virtualprinter::Profile profile = ShippedProfile("demo-k31.profile");
    profile.version = {1, 2, 3, 4};
    const int row = AddPrinter(QStringLiteral("K31"), profile);
    const CliRun run = Json(row, {QStringLiteral("info")});
    EXPECT_EQ(run.exitCode, 1);
    const QJsonObject info = JsonOf(run);
    EXPECT_TRUE(info.value(QStringLiteral("firmwareVersion")).isNull());
    EXPECT_TRUE(info.value(QStringLiteral("firmwareVersionBytes")).isNull());
    // The other facts are still there.
    EXPECT_EQ(info.value(QStringLiteral("printLengthMetres")).toDouble(), 86.25);
    EXPECT_EQ(info.value(QStringLiteral("productionDateIso")).toString(), QStringLiteral("2026-04-06"));
}

TEST_F(ValuesTest, StatusConditionsComeAsCodesBesideTheTranslatedTexts)
{
    const int row = AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
    std::array<uint8_t, virtualprinter::kStatusSize> status{};
    status[18] = 0x11;  // head too hot, out of labels
    status[17] = 0x24;  // paper jam, cover open
    PrinterAt(row).setStatus(status);
    const CliRun run = Json(row, {QStringLiteral("status")});
    // Fault conditions: exit status 3, so monitoring scripts see them.
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    const QJsonObject object = JsonOf(run);
    EXPECT_EQ(object.value(QStringLiteral("conditionCodes")).toArray(),
              (QJsonArray{QStringLiteral("head_too_hot"), QStringLiteral("paper_out"), QStringLiteral("paper_jam"), QStringLiteral("cover_open")}));
    EXPECT_EQ(object.value(QStringLiteral("conditions")).toArray(),
              (QJsonArray{QStringLiteral("Print head too hot"), QStringLiteral("Out of labels"), QStringLiteral("Paper jam"), QStringLiteral("Cover open")}));
}

struct SendCase {
    const char* name;
    QStringList arguments;  // after "send"
    QByteArray sent;        // empty: nothing may reach the printer
    const char* named;      // the piece or escape the error names
};

class SendTest : public CliTest, public ::testing::WithParamInterface<SendCase> {};

void PrintTo(const SendCase& send, std::ostream* out) { *out << send.name; }

const SendCase SendCases[] = {
    {"hex_tab_separated", {"--hex", "1B\t40\t0D\t0A"}, QByteArray::fromHex("1B400D0A"), nullptr},
    {"hex_dump_punctuation", {"--hex", "1B-40:0D", "0x0A,0x41"}, QByteArray::fromHex("1B400D0A41"), nullptr},
    {"hex_pairs_in_one_piece", {"--hex", "1B40"}, QByteArray::fromHex("1B40"), nullptr},
    {"hex_not_hexadecimal", {"--hex", "1B ZZ 40"}, {}, "\"ZZ\""},
    {"hex_odd_digits", {"--hex", "1B4"}, {}, "\"1B4\""},
    {"hex_odd_digits_later", {"--hex", "1B", "40", "0"}, {}, "Piece 3"},
    {"text_escaped_bytes_stay_bytes", {"A\\xD6\\xd0\\r\\n"}, QByteArray("A\xD6\xD0\r\n"), nullptr},
    {"text_bad_escape", {"A\\xZZ"}, {}, "\\xZZ"},
    {"text_short_escape", {"A\\x4"}, {}, "\\x4"},
};

TEST_P(SendTest, RawBytesGoOutAsWrittenOrNotAtAll)
{
    const SendCase& send = GetParam();
    const int row = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    const CliRun run = Cli(QStringList{QStringLiteral("-p"), QString::number(row), QStringLiteral("send")} + send.arguments);
    if (send.named) {
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(send.named))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Nothing was sent."))) << run.err.toStdString();
        // Refused before the port was opened.
        EXPECT_TRUE(printers.front()->printer->transcript().empty());
        return;
    }
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(Eventually([&] { return Received(PrinterAt(row)) == send.sent; }))
        << Received(PrinterAt(row)).toHex(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cli, SendTest, ::testing::ValuesIn(SendCases), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace clitest
