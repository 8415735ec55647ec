// tagsmith-cli's writes are read back: settings set (block, text keys, numbered keys), block write
// and key set say "set and verified" only when the printer holds what was written, name each
// setting it did not take (exit 3), and never report a write to a printer that did not answer as
// set (exit 1). A block printer whose layout hangs on a firmware version it did not give is read
// with the layout named unconfirmed and never written.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "cli_fixture.h"

namespace clitest {
namespace {

using virtualprinter::KeyFault;
using virtualprinter::Profile;

QJsonObject JsonOf(const CliRun& run) { return QJsonDocument::fromJson(run.out.toUtf8()).object(); }

QStringList Strings(const QJsonValue& value)
{
    QStringList strings;
    for (const QJsonValue& item : value.toArray()) strings.append(item.toString());
    return strings;
}

// Whether the printer received a request that changes it.
bool AnyWrite(const virtualprinter::VirtualPrinter& printer)
{
    for (const std::string& kind : RequestKinds(printer))
        if (kind == "setval" || kind == "setkey" || kind.rfind("block-write", 0) == 0) return true;
    return false;
}

// How many requests of the last run the printer answered.
int Answers(const virtualprinter::VirtualPrinter& printer)
{
    int answers = 0;
    for (const auto& entry : printer.transcript())
        if (entry.direction == virtualprinter::TranscriptEntry::Direction::Out) ++answers;
    return answers;
}

class ReadBack : public CliTest {
protected:
    int Add(const char* type, const char* profileFile, const std::function<void(Profile&)>& adjust = {})
    {
        Profile profile = ShippedProfile(profileFile);
        if (adjust) adjust(profile);
        return AddPrinter(QString::fromLatin1(type), profile);
    }

    CliRun Run(int row, const QStringList& arguments, bool json = false)
    {
        QStringList all = {QStringLiteral("-p"), QString::number(row)};
        if (json) all.prepend(QStringLiteral("--json"));
        return Cli(all + arguments);
    }
};

// A write the printer takes in part: the setting it does not hold is named, the others are
// verified. The printer stores only values its firmware takes, and a key it answers with
// nonsense cannot be verified.
struct UntakenCase {
    const char* name;
    const char* type;
    const char* profile;
    std::function<void(Profile&)> adjust;
    QStringList pairs;
    QString untaken;
    QString message;
};

const UntakenCase UntakenCases[] = {
    {"QaNameTheFirmwareRefuses", "QA", "qa.profile", {}, {"TearOff=7", "BTName=ab\x7f"}, "BTName", "BTName: ab\x7f was written, but the printer reads back Warehouse."},
    {"QaDensityAnsweredWithGarbage", "QA", "qa.profile", [](Profile& p) { p.faults.keyFaults["density"] = KeyFault::Garbage; }, {"Density=5", "TearOff=7"}, "Density", "Density: 5 was written, but the printer does not report it when read back."},
    {"K31pDensityAnsweredWithGarbage", "K31P", "k31p.profile", [](Profile& p) { p.faults.numberedKeyFaults[203] = KeyFault::Garbage; }, {"Density=5", "BackLight=2"}, "Density", "Density: 5 was written, but the printer does not report it when read back."},
};

void PrintTo(const UntakenCase& c, std::ostream* out) { *out << c.name; }

class Untaken : public ReadBack, public ::testing::WithParamInterface<UntakenCase> {};

TEST_P(Untaken, IsNamedWithExit3AndTheRestVerified)
{
    const UntakenCase& c = GetParam();
    const int row = Add(c.type, c.profile, c.adjust);
    const CliRun text = Run(row, QStringList{QStringLiteral("settings"), QStringLiteral("set")} + c.pairs);
    EXPECT_EQ(text.exitCode, 3) << text.err.toStdString();
    EXPECT_EQ(text.err, QStringLiteral("tagsmith-cli: ") + c.message + u'\n');
    EXPECT_FALSE(text.out.contains(QStringLiteral("verified"))) << text.out.toStdString();

    const CliRun json = Run(row, QStringList{QStringLiteral("settings"), QStringLiteral("set")} + c.pairs, true);
    EXPECT_EQ(json.exitCode, 3);
    const QJsonObject object = JsonOf(json);
    EXPECT_EQ(Strings(object.value(QStringLiteral("not_taken"))), QStringList{c.untaken});
    for (const QJsonValue& setting : object.value(QStringLiteral("settings")).toArray())
        EXPECT_EQ(setting.toObject().value(QStringLiteral("verified")).toBool(),
                  setting.toObject().value(QStringLiteral("name")).toString() != c.untaken)
            << json.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cli, Untaken, ::testing::ValuesIn(UntakenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadBack, WritesThePrinterTakesAreSetAndVerified)
{
    const struct {
        const char* type;
        const char* profile;
        QStringList arguments;
        const char* last;
    } cases[] = {
        {"K31", "demo-k31.profile", {"settings", "set", "Density=2", "ReprintWhenError=off"}, "Set and verified."},
        {"QA", "qa.profile", {"settings", "set", "Density=3", "IP=10.0.0.7", "BTPWD=1234"}, "Set and verified. The printer restarts."},
        {"K31P", "k31p.profile", {"settings", "set", "PrintToStop=-7", "BuzzerSound=1"}, "Set and verified. The printer restarts."},
        {"QA", "qa.profile", {"key", "set", "density=12", "speed=4"}, "Set and verified."},
    };
    for (const auto& c : cases) {
        const int row = Add(c.type, c.profile);
        const CliRun run = Run(row, c.arguments);
        EXPECT_EQ(run.exitCode, 0) << c.type << " " << run.err.toStdString();
        EXPECT_TRUE(run.out.endsWith(QString::fromLatin1(c.last) + u'\n')) << run.out.toStdString();
        const CliRun json = Run(row, c.arguments, true);
        EXPECT_EQ(json.exitCode, 0) << c.type;
        EXPECT_TRUE(Strings(JsonOf(json).value(QStringLiteral("not_taken"))).isEmpty()) << json.out.toStdString();
    }
}

TEST_F(ReadBack, BlockWriteComparesTheWholeBlock)
{
    const int source = Add("K31", "demo-k31.profile", [](Profile& p) {
        p.block[30] = 7;
        virtualprinter::SealBlock(p.block);
    });
    const int target = Add("K31", "demo-k31.profile");
    const QString file = FilePath(QStringLiteral("k31.bin"));
    ASSERT_EQ(Run(source, {QStringLiteral("block"), QStringLiteral("read"), QStringLiteral("-o"), file}).exitCode, 0);
    const CliRun written = Run(target, {QStringLiteral("block"), QStringLiteral("write"), file}, true);
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_TRUE(Strings(JsonOf(written).value(QStringLiteral("not_taken"))).isEmpty());
    EXPECT_EQ(PrinterAt(target).parameterBlock()[30], 7);
}

// The printer answers nothing: a read is an error naming the deadline, and nothing is written.
TEST_F(ReadBack, APrinterThatAnswersNothingIsNeitherReadNorSet)
{
    const struct {
        const char* type;
        const char* profile;
        QStringList arguments;
    } cases[] = {
        {"K31", "demo-k31.profile", {"settings", "get"}},
        {"K31", "demo-k31.profile", {"settings", "set", "Density=2"}},
        {"QA", "qa.profile", {"settings", "get"}},
        {"QA", "qa.profile", {"settings", "set", "Density=2"}},
        {"K31P", "k31p.profile", {"settings", "get"}},
        {"K31P", "k31p.profile", {"settings", "set", "Density=2"}},
        {"QA", "qa.profile", {"key", "set", "density=2"}},
    };
    for (const auto& c : cases) {
        const int row = Add(c.type, c.profile, [](Profile& p) { p.faults.silence = true; });
        const CliRun run = Run(row, c.arguments);
        const std::string what = std::string(c.type) + " " + c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.exitCode, 1) << what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("no answer within"))) << what << ": " << run.err.toStdString();
        EXPECT_FALSE(run.out.contains(QStringLiteral("verified"))) << what;
        EXPECT_FALSE(run.out.contains(QStringLiteral("Density="))) << what;
        // A key printer takes the setval of key set without answering; it is still not reported as set.
        if (c.arguments.first() != u"key") EXPECT_FALSE(AnyWrite(PrinterAt(row))) << what;
    }
}

// The printer answers the reading and then falls silent: what was sent is not known to be set.
TEST_F(ReadBack, AReadBackWithoutAnswerIsNeverReportedAsSet)
{
    const struct {
        const char* type;
        const char* profile;
        const char* pair;
    } cases[] = {
        {"K31", "demo-k31.profile", "Density=2"},
        {"QA", "qa.profile", "Density=2"},
        {"K31P", "k31p.profile", "Density=2"},
    };
    for (const auto& c : cases) {
        const int row = Add(c.type, c.profile);
        // As many answers as a reading takes, then none.
        ASSERT_EQ(Run(row, {QStringLiteral("settings"), QStringLiteral("get"), QString::fromLatin1(c.pair).section(u'=', 0, 0)}).exitCode, 0)
            << c.type;
        virtualprinter::Faults faults = PrinterAt(row).faults();
        faults.answerFirst = Answers(PrinterAt(row));
        PrinterAt(row).setFaults(faults);
        PrinterAt(row).clearTranscript();
        const CliRun run = Run(row, {QStringLiteral("settings"), QStringLiteral("set"), QString::fromLatin1(c.pair)}, true);
        EXPECT_EQ(run.exitCode, 1) << c.type << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("not known to be set"))) << c.type << ": " << run.err.toStdString();
        EXPECT_TRUE(AnyWrite(PrinterAt(row))) << c.type;
    }
}

// A K31 keeps its settings where its firmware version says; a version reply that does not fit
// the type (four bytes where a K31 sends three) is no version.
TEST_F(ReadBack, WithoutTheFirmwareVersionABlockLayoutIsReadUnconfirmedAndNeverWritten)
{
    const int row = Add("K31", "demo-k31.profile", [](Profile& p) { p.version = {1, 2, 3, 4}; });
    const CliRun get = Run(row, {QStringLiteral("settings"), QStringLiteral("get")}, true);
    EXPECT_EQ(get.exitCode, 0) << get.err.toStdString();
    EXPECT_EQ(JsonOf(get).value(QStringLiteral("layout_confirmed")), QJsonValue(false));
    EXPECT_TRUE(get.err.contains(QStringLiteral("did not answer its firmware version"))) << get.err.toStdString();

    // A backup keeps the target's own addresses where the layout puts them: also refused.
    const QString backup = FilePath(QStringLiteral("k31.bin"));
    ASSERT_EQ(Run(row, {QStringLiteral("block"), QStringLiteral("read"), QStringLiteral("-o"), backup}).exitCode, 0);
    const virtualprinter::Block before = PrinterAt(row).parameterBlock();
    for (const QStringList& arguments : {QStringList{QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("Density=2")},
                                         QStringList{QStringLiteral("block"), QStringLiteral("write"), QStringLiteral("--keep-identity"), backup}}) {
        PrinterAt(row).clearTranscript();
        const CliRun set = Run(row, arguments);
        EXPECT_EQ(set.exitCode, 1) << set.err.toStdString();
        EXPECT_TRUE(set.err.contains(QStringLiteral("nothing was written"))) << set.err.toStdString();
        EXPECT_FALSE(AnyWrite(PrinterAt(row))) << arguments.join(u' ').toStdString();
    }
    EXPECT_EQ(PrinterAt(row).parameterBlock(), before);

    // With a version that fits, the same printer is written.
    virtualprinter::Profile fits = ShippedProfile("demo-k31.profile");
    const int good = AddPrinter(QStringLiteral("K31"), fits);
    const CliRun set = Run(good, {QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("Density=2")}, true);
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_EQ(JsonOf(set).value(QStringLiteral("layout_confirmed")), QJsonValue(true));
}

}  // namespace
}  // namespace clitest
