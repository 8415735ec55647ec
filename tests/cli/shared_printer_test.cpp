// Two programs on one printer: two tagsmith-cli settings set of different settings, started at
// the same moment, both end with their change in the printer, and neither takes the other's
// replies. A printer that answers a little late makes the runs overlap for certain.
#include <QProcess>
#include <QTemporaryDir>

#include "cli_fixture.h"

namespace {

using clitest::CliTest;
using clitest::ShippedProfile;

class SharedPrinterTest : public CliTest {
protected:
    // Starts tagsmith-cli as Cli() does, without waiting for it; both runs share one lock folder.
    std::unique_ptr<QProcess> Start(const QStringList& arguments)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAGSMITH_HOME"), home.path());
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("TAGSMITH_ANSI_CODEPAGE"), QStringLiteral("1252"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime.path());
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(TAGSMITH_CLI), arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }
    // Waits for both runs and checks that each says its change was set and verified.
    static void ExpectBothSet(QProcess& first, QProcess& second)
    {
        for (QProcess* process : {&first, &second}) {
            ASSERT_TRUE(process->waitForFinished(60000));
            const QString out = QString::fromUtf8(process->readAllStandardOutput());
            const QString err = QString::fromUtf8(process->readAllStandardError());
            EXPECT_EQ(process->exitCode(), 0) << err.toStdString();
            EXPECT_TRUE(out.contains(QStringLiteral("verified"))) << out.toStdString() << err.toStdString();
        }
    }

    QTemporaryDir runtime;
};

TEST_F(SharedPrinterTest, TwoSettingsSetOfAKeyPrinterBothLand)
{
    virtualprinter::Profile profile = ShippedProfile("qa.profile");
    profile.faults.delayMs = 100;
    const int row = AddPrinter(QStringLiteral("QA"), profile);
    const QString p = QString::number(row);
    auto density = Start({QStringLiteral("-p"), p, QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("Density=4")});
    auto speed = Start({QStringLiteral("-p"), p, QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("PrintSpeed=3")});
    ExpectBothSet(*density, *speed);
    EXPECT_EQ(PrinterAt(row).key("density"), "4");
    EXPECT_EQ(PrinterAt(row).key("speed"), "3");
}

TEST_F(SharedPrinterTest, TwoSettingsSetOfABlockPrinterBothLand)
{
    virtualprinter::Profile profile = ShippedProfile("demo-k31.profile");
    profile.faults.delayMs = 100;
    const int row = AddPrinter(QStringLiteral("K31"), profile);
    const QString p = QString::number(row);
    auto density = Start({QStringLiteral("-p"), p, QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("Density=5")});
    auto stop = Start({QStringLiteral("-p"), p, QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("PrintToStop=20")});
    ExpectBothSet(*density, *stop);
    const QString got = Cli({QStringLiteral("-p"), p, QStringLiteral("settings"), QStringLiteral("get"), QStringLiteral("Density"),
                             QStringLiteral("PrintToStop")})
                            .out;
    EXPECT_TRUE(got.contains(QStringLiteral("Density=5"))) << got.toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("PrintToStop=20"))) << got.toStdString();
}

}  // namespace
