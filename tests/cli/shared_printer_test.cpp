// Two programs on one printer: two tagsmith-cli settings set of different settings, started at
// the same moment, both end with their change in the printer, and neither takes the other's
// replies. A printer that answers a little late makes the runs overlap for certain.
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "cli_fixture.h"

namespace {

using clitest::CliTest;
using clitest::ShippedProfile;

class SharedPrinterTest : public CliTest {
protected:
    // Starts settings set of first and of second at once on one printer answering a little
    // late, then checks that each run said its change was verified and the printer holds both.
    void ExpectBothLand(const char* type, const char* profileName, const QString& first, const QString& second)
    {
        virtualprinter::Profile profile = ShippedProfile(profileName);
        profile.faults.delayMs = 100;
        const QString row = QString::number(AddPrinter(QString::fromLatin1(type), profile));
        // Both runs share one lock folder, as two programs of one user do.
        QProcessEnvironment environment = CliEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime.path());
        const auto set = [&](const QString& assignment) {
            return StartCli({QStringLiteral("-p"), row, QStringLiteral("settings"), QStringLiteral("set"), assignment},
                            environment);
        };
        const auto runs = {set(first), set(second)};
        for (const auto& process : runs) {
            ASSERT_TRUE(process->waitForFinished(60000));
            const QString out = QString::fromUtf8(process->readAllStandardOutput());
            const QString err = QString::fromUtf8(process->readAllStandardError());
            EXPECT_EQ(process->exitCode(), 0) << err.toStdString();
            EXPECT_TRUE(out.contains(QStringLiteral("verified"))) << out.toStdString() << err.toStdString();
        }
        const QString got =
            Cli({QStringLiteral("-p"), row, QStringLiteral("settings"), QStringLiteral("get"), first.section(u'=', 0, 0),
                 second.section(u'=', 0, 0)})
                .out;
        EXPECT_TRUE(got.contains(first)) << got.toStdString();
        EXPECT_TRUE(got.contains(second)) << got.toStdString();
    }

    QTemporaryDir runtime;
};

TEST_F(SharedPrinterTest, TwoSettingsSetOfOnePrinterBothLand)
{
    {
        SCOPED_TRACE("key printer");
        ExpectBothLand("QA", "qa.profile", QStringLiteral("Density=4"), QStringLiteral("PrintSpeed=3"));
    }
    {
        SCOPED_TRACE("block printer");
        ExpectBothLand("K31", "demo-k31.profile", QStringLiteral("Density=5"), QStringLiteral("PrintToStop=20"));
    }
}

}  // namespace
