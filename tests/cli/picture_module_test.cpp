// tagsmith-cli keeps QtGui and the label renderer's libraries in its picture module: a printer
// command starts without them, and a picture command whose module cannot be loaded names the
// file and the cause and sends nothing.
#include <QFile>
#include <QImage>

#include "cli_fixture.h"

namespace clitest {
namespace {

class PictureModuleTest : public CliTest {
protected:
    void TearDown() override
    {
        // The variables are set in this process and inherited by each program it starts, so they
        // would otherwise carry over into later tests.
        qunsetenv("LD_DEBUG");
        qunsetenv("TAGSMITH_PICTURE_MODULE");
        CliTest::TearDown();
    }
};

TEST_F(PictureModuleTest, BlockReadLoadsNoDrawingLibrary)
{
    const int row = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    // The dynamic loader reads this when a program starts, so the test's own process is
    // unaffected. The started command then reports each library search on its error output, where
    // the checks below look.
    qputenv("LD_DEBUG", "libs");
    const CliRun run = Cli({QStringLiteral("-p"), QString::number(row), QStringLiteral("block"), QStringLiteral("read")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The loader's trace is there at all: QtCore is always loaded.
    ASSERT_TRUE(run.err.contains(QStringLiteral("libQt6Core.so"))) << run.err.left(2000).toStdString();
    // The module itself is in the list too: it must not even be searched for, whatever it would
    // load in turn.
    for (const char* library : {"libQt6Gui.so", "libfreetype.so", "libzint.so", "tagsmith-pictures.so"})
        EXPECT_FALSE(run.err.contains(QLatin1String(library))) << library;
}

TEST_F(PictureModuleTest, UnloadableModuleIsNamedAndNothingIsSent)
{
    const int row = AddPrinter(QStringLiteral("TVK9"), ShippedProfile("qa.profile"));
    QImage picture(16, 8, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before saving. Picture and label are
    // valid files, which leaves the module as the cause of the failure.
    picture.fill(Qt::black);
    ASSERT_TRUE(picture.save(FilePath(QStringLiteral("logo.png"))));
    WriteFileBytes(FilePath(QStringLiteral("label.tspl")), "SIZE 20 mm,10 mm\r\nCLS\r\nBAR 0,0,40,40\r\nPRINT 1\r\n");
    // This file exists but is no shared library, so loading fails later than for a missing file.
    WriteFileBytes(FilePath(QStringLiteral("notamodule.so")), "not a library");
    const struct {
        const char* name;
        QString module;
        const char* cause;
    } modules[] = {
        {"missing", FilePath(QStringLiteral("none.so")), "no such file"},
        {"no library", FilePath(QStringLiteral("notamodule.so")), "notamodule.so"},
    };
    // One command would send to a printer and the other would only write a picture file; both need
    // the module.
    const QStringList commands[] = {
        {QStringLiteral("-p"), QString::number(row), QStringLiteral("download"), QStringLiteral("image"), FilePath(QStringLiteral("logo.png"))},
        {QStringLiteral("preview"), FilePath(QStringLiteral("label.tspl")), QStringLiteral("-o"), FilePath(QStringLiteral("out.png"))},
    };
    for (const auto& module : modules) {
        // Set before each pair of commands, since every command is a new program that takes over
        // the environment as it is then.
        qputenv("TAGSMITH_PICTURE_MODULE", module.module.toLocal8Bit());
        for (const QStringList& command : commands) {
            const CliRun run = Cli(command);
            const std::string what = std::string(module.name) + ": " + command.join(u' ').toStdString();
            // The status is 1, not the 2 of a usage error, because the command line itself is
            // correct.
            EXPECT_EQ(run.exitCode, 1) << what;
            EXPECT_TRUE(run.err.contains(module.module)) << what << "\n"
                                                         << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(QLatin1String(module.cause))) << what << "\n"
                                                                       << run.err.toStdString();
        }
    }
    // Checked once after all four runs, so a picture stored or written by any of them would show.
    EXPECT_FALSE(PrinterAt(row).storedFile("bitmaps", "E_logo.GRF").has_value());
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("out.png"))));
}

}  // namespace
}  // namespace clitest
