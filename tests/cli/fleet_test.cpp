// Fleet runs over eight virtual printers, one of them silent: each printer in its own process,
// output lines prefixed with the row, one JSON object per printer, a summary, the worst status.
#include <QJsonDocument>
#include <QJsonObject>

#include "Fleet.h"
#include "cli_fixture.h"

namespace clitest {
namespace {

constexpr int FleetSize = 8;
// Must lie between 1 and FleetSize; otherwise no printer is silent and the first test's expected
// failure never comes.
constexpr int SilentRow = 5;

class FleetTest : public CliTest {
protected:
    // The loop counts from 1 because its number is compared with SilentRow and must equal the row
    // AddPrinter gives, which is not checked here. The base SetUp comes first, as it prepares the
    // fixture the printers are added to.
    void SetUp() override
    {
        CliTest::SetUp();
        for (int row = 1; row <= FleetSize; ++row) {
            virtualprinter::Profile profile = ShippedProfile("demo-k31.profile");
            profile.faults.silence = row == SilentRow;
            AddPrinter(QStringLiteral("K31"), profile);
        }
    }
};

TEST_F(FleetTest, SilentPrinterFailsAloneAndSetsTheExitStatus)
{
    // Seven of the eight printers succeed, yet the whole run must exit with 1, the status of the
    // one that failed.
    const CliRun run = Cli({QStringLiteral("--all"), QStringLiteral("--jobs"), QStringLiteral("4"), QStringLiteral("block"), QStringLiteral("read")});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    for (int row = 1; row <= FleetSize; ++row) {
        // A block line is this prefix and 16 two-digit bytes with 15 blanks between them: for row
        // 3 that is 4 + 47 = 51 characters. Summary lines start with the bare row number, so they
        // are not counted.
        const QString prefix = QStringLiteral("[%1] ").arg(row);
        // 16 lines of 16 bytes per printer that answered, none for the silent one.
        const auto blockLines = std::count_if(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(prefix) && line.size() == prefix.size() + 16 * 3 - 1;
        });
        EXPECT_EQ(blockLines, row == SilentRow ? 0 : 16) << row;
        // The row's line of the summary table.
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(QStringLiteral("%1 ").arg(row)) && line.contains(QStringLiteral("<port%1>").arg(row));
        });
        // Fatal, because the iterator is dereferenced next.
        ASSERT_NE(found, lines.end()) << row;
        EXPECT_TRUE(found->endsWith(row == SilentRow ? QStringLiteral("1 port or printer error") : QStringLiteral("0 done"))) << found->toStdString();
    }
    EXPECT_TRUE(run.err.contains(QStringLiteral("[%1] tagsmith-cli: ").arg(SilentRow))) << run.err.toStdString();
}

TEST_F(FleetTest, JsonGivesOneObjectPerPrinter)
{
    // Row 2 is left out to show that the list is obeyed. Row 5, whose block read fails in the test
    // above, is included and still expected to exit with 0 and report TSPL.
    const CliRun run = Cli({QStringLiteral("--json"), QStringLiteral("--rows"), QStringLiteral("1,3-8"), QStringLiteral("--jobs"), QStringLiteral("3"), QStringLiteral("detect")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QList<int> rows;
    for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts)) {
        // Splitting at line breaks requires each object to fit on one line. A line that is no JSON
        // object, such as a stray summary line, parses to an empty object and stops the test.
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        ASSERT_FALSE(object.isEmpty()) << line.toStdString();
        // Appended before the port is checked, since rows.last() there has to be this line's row.
        rows.append(object.value(QStringLiteral("row")).toInt());
        EXPECT_EQ(object.value(QStringLiteral("exit")).toInt(), 0);
        EXPECT_EQ(object.value(QStringLiteral("result")).toObject().value(QStringLiteral("language")).toString(), QStringLiteral("TSPL"));
        EXPECT_EQ(object.value(QStringLiteral("port")).toString(), QStringLiteral("<port%1>").arg(rows.last()));
    }
    // Each line as its printer gives it: in any order, each row once.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<int>{1, 3, 4, 5, 6, 7, 8}));
    // The summary goes beside, on stderr.
    EXPECT_TRUE(run.err.contains(QStringLiteral("<port8>"))) << run.err.toStdString();
}

TEST(FleetRows, ListsAndTheirRefusals)
{
    // Rows count from 1 up to and including rowCount, so "2" of 2 is accepted and "1-9" of 8 is
    // refused. The order asked for is kept and a repeated row counts once, at its first place:
    // "3-3,1,3" gives 3, 1.
    const struct {
        const char* text;
        int rowCount;
        bool ok;
        QList<int> rows;
    } cases[] = {
        {"1,3-5", 8, true, {1, 3, 4, 5}},
        {"2", 2, true, {2}},
        {"3-3,1,3", 4, true, {3, 1}},
        {"0", 8, false, {}},
        {"5-3", 8, false, {}},
        {"1-9", 8, false, {}},
        {"1,,2", 8, false, {}},
        {"a", 8, false, {}},
    };
    for (const auto& row : cases) {
        QList<int> rows;
        EXPECT_EQ(cli::ParseRowList(QString::fromLatin1(row.text), row.rowCount, rows), row.ok) << row.text;
        // After a refusal the contents of rows are left open, so callers should go by the returned
        // bool.
        if (row.ok) {
            EXPECT_EQ(rows, row.rows) << row.text;
        }
    }
}

TEST(FleetRows, EachPrinterGetsItsRowInPlaceOfTheFleetOptions)
{
    // Fleet options before or after the command; the command's own --all and a "--" stay its own.
    const struct {
        // Fleet options must vanish together with their values, or the child would be asked to run
        // a fleet itself. The remaining general options move ahead of the command with -p 7 right
        // before it, as -t K31 does in the second case. Position alone does not decide whose --all
        // it is: after status it belongs to the fleet, after files fonts delete to the command.
        QStringList argv;
        QStringList child;
    } cases[] = {
        {{"-CN", "--rows", "2-20", "--jobs", "4", "--json", "block", "write", "a.bin", "--keep-identity"},
         {"-CN", "--json", "-p", "7", "block", "write", "a.bin", "--keep-identity"}},
        {{"status", "--all", "--jobs=2", "-t", "K31", "--watch", "5"}, {"-t", "K31", "-p", "7", "status", "--watch", "5"}},
        {{"--all", "--yes", "files", "fonts", "delete", "--all"}, {"--yes", "-p", "7", "files", "fonts", "delete", "--all"}},
        {{"--all", "send", "--", "--rows", "-q"}, {"-p", "7", "send", "--", "--rows", "-q"}},
    };
    for (const auto& row : cases) {
        cli::Options options;
        QString error;
        bool help = false, version = false;
        // Fatal, as ChildArguments builds its list from the options parsed here.
        ASSERT_TRUE(cli::ParseOptions(row.argv, options, error, help, version)) << error.toStdString();
        EXPECT_EQ(cli::ChildArguments(options, 7), row.child) << row.argv.join(u' ').toStdString();
    }
}

}  // namespace
}  // namespace clitest
