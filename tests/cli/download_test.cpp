// Downloads and stored files through tagsmith-cli: the bytes arrive whole, progress is reported
// by tenths when stderr is no terminal, damaged packages are refused before anything is sent,
// and Ctrl-C cancels cleanly and leaves the printer reachable.
#include <QImage>
#include <QThread>
#include <csignal>

#include "cli_fixture.h"

namespace clitest {
namespace {

QByteArray Pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

std::vector<uint8_t> Vector(const QByteArray& bytes) { return {bytes.begin(), bytes.end()}; }

// The pattern behind the start of a TrueType file (version 1.0, one table), which the tool
// checks before it sends a file named as a font.
QByteArray FontPattern(int size)
{
    QByteArray bytes = Pattern(size);
    bytes.replace(0, 12, QByteArray::fromHex("000100000001001000000000"));
    return bytes;
}

class DownloadTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        // A key printer of a type that offers fonts and pictures in its storage and font libraries.
        row = AddPrinter(QStringLiteral("TVK9"), ShippedProfile("qa.profile"));
    }
    QStringList Args(std::initializer_list<const char*> words) const
    {
        QStringList arguments{QStringLiteral("-p"), QString::number(row)};
        for (const char* word : words) arguments.append(QString::fromUtf8(word));
        return arguments;
    }
    int row = 0;
};

TEST_F(DownloadTest, FontArrivesWholeWithProgressByTenths)
{
    const QByteArray font = FontPattern(20 * 1024);
    WriteFileBytes(FilePath(QStringLiteral("SANS.TTF")), font);
    const CliRun run = Cli(Args({"download", "font"}) + QStringList{FilePath(QStringLiteral("SANS.TTF"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(PrinterAt(row).storedFile("fonts", "E_SANS.TTF"), Vector(font));
    QStringList tenths;
    for (const QString& line : run.err.split(u'\n', Qt::SkipEmptyParts))
        if (line.contains(QStringLiteral("/20 KB"))) tenths.append(line.section(u'%', 0, 0).trimmed());
    EXPECT_EQ(tenths, (QStringList{"10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}));

    const CliRun quiet = Cli(QStringList{QStringLiteral("-q")} + Args({"download", "font", "--ram"}) +
                             QStringList{FilePath(QStringLiteral("SANS.TTF"))});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
    EXPECT_EQ(PrinterAt(row).storedFile("fonts", "R_SANS.TTF"), Vector(font));
    EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();
}

TEST_F(DownloadTest, PictureStoredPrintedAndDeleted)
{
    QImage picture(40, 16, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int x = 0; x < 40; ++x) picture.setPixel(x, x % 16, qRgb(0, 0, 0));
    ASSERT_TRUE(picture.save(FilePath(QStringLiteral("logo.png"))));
    const CliRun download = Cli(Args({"download", "image", "--scale", "2"}) + QStringList{FilePath(QStringLiteral("logo.png"))});
    ASSERT_EQ(download.exitCode, 0) << download.err.toStdString();
    const auto stored = PrinterAt(row).storedFile("bitmaps", "E_logo.GRF");
    ASSERT_TRUE(stored.has_value());
    // 80 dots wide, 32 high: 10 bytes a row, 4 bands of 8 rows.
    ASSERT_GE(stored->size(), 4u);
    EXPECT_EQ((*stored)[0] | (*stored)[1] << 8, 10);
    EXPECT_EQ((*stored)[2] | (*stored)[3] << 8, 4);

    EXPECT_EQ(Cli(Args({"files", "images", "print", "logo.GRF"})).exitCode, 0);
    EXPECT_TRUE(Eventually([&] {
        const std::vector<std::string> kinds = RequestKinds(PrinterAt(row));
        return std::find(kinds.begin(), kinds.end(), "print-stored") != kinds.end();
    }));
    const CliRun removed = Cli(Args({"files", "images", "delete", "E_logo.GRF"}));
    EXPECT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    EXPECT_FALSE(PrinterAt(row).storedFile("bitmaps", "E_logo.GRF").has_value());
    const CliRun missing = Cli(Args({"files", "images", "delete", "logo.GRF"}));
    EXPECT_EQ(missing.exitCode, 3);
}

TEST_F(DownloadTest, DeleteAllEmptiesTheClass)
{
    PrinterAt(row).putStoredFile("fonts", "E_A.TTF", {1, 2});
    PrinterAt(row).putStoredFile("fonts", "R_B.TTF", {3});
    PrinterAt(row).putStoredFile("bitmaps", "E_KEEP.GRF", {4});
    // Only a confirmed request deletes them all.
    EXPECT_EQ(Cli(Args({"files", "fonts", "delete", "--all"})).exitCode, 2);
    EXPECT_TRUE(PrinterAt(row).storedFile("fonts", "E_A.TTF").has_value());
    const CliRun run = Cli(QStringList{QStringLiteral("--yes")} + Args({"files", "fonts", "delete", "--all"}));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(PrinterAt(row).storedFile("fonts", "E_A.TTF").has_value());
    EXPECT_FALSE(PrinterAt(row).storedFile("fonts", "R_B.TTF").has_value());
    EXPECT_TRUE(PrinterAt(row).storedFile("bitmaps", "E_KEEP.GRF").has_value());
}

// A name another tool stored with a double quote would, sent in quotes, make the request one
// about another file (deleting A"B.GRF would delete A): nothing is sent for it and the file-name
// error names it.
TEST_F(DownloadTest, AStoredNameThatWouldChangeTheRequestIsNeverSent)
{
    PrinterAt(row).putStoredFile("bitmaps", "E_A", {1});
    PrinterAt(row).putStoredFile("bitmaps", "E_A\"B.GRF", {2});
    for (const char* verb : {"print", "delete"}) {
        SCOPED_TRACE(verb);
        PrinterAt(row).clearTranscript();
        const CliRun run = Cli(Args({"files", "images", verb, "A\"B.GRF"}));
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.err, QStringLiteral("tagsmith-cli: The file name must be made of ASCII characters without blanks.\n"
                                          "E_A\"B.GRF\n"));
        for (const std::string& kind : RequestKinds(PrinterAt(row))) EXPECT_EQ(kind, "getval") << kind;
        EXPECT_TRUE(PrinterAt(row).storedFile("bitmaps", "E_A"));
        EXPECT_TRUE(PrinterAt(row).storedFile("bitmaps", "E_A\"B.GRF"));
    }
    // Deleting them all deletes the others and says which one stays.
    const CliRun all = Cli(QStringList{QStringLiteral("--yes")} + Args({"files", "images", "delete", "--all"}));
    EXPECT_EQ(all.exitCode, 3);
    EXPECT_FALSE(PrinterAt(row).storedFile("bitmaps", "E_A"));
    EXPECT_TRUE(PrinterAt(row).storedFile("bitmaps", "E_A\"B.GRF"));
    // And such a name is never given to a file the tool stores.
    WriteFileBytes(FilePath(QStringLiteral("MY\"FONT.TTF")), Pattern(100));
    const CliRun font = Cli(Args({"download", "font"}) + QStringList{FilePath(QStringLiteral("MY\"FONT.TTF"))});
    EXPECT_EQ(font.exitCode, 2);
    EXPECT_TRUE(font.err.contains(QStringLiteral("The file name must be made of ASCII characters without blanks."))) << font.err.toStdString();
    EXPECT_FALSE(PrinterAt(row).storedFile("fonts", "E_MY\"FONT.TTF"));
}

// Every download meets a port that cannot be opened the same way: one message naming the port
// and the cause, the code in brackets, and nothing else.
TEST_F(DownloadTest, APortThatCannotBeOpenedIsNamedOnce)
{
    // Big enough to pass as firmware too.
    WriteFileBytes(FilePath(QStringLiteral("SANS.TTF")), FontPattern(2048));
    const std::vector<uint8_t> package = virtualprinter::MakePackage({{1, "fw", "2.0.1", Vector(Pattern(100))}});
    WriteFileBytes(FilePath(QStringLiteral("update.pkg")), QByteArray(reinterpret_cast<const char*>(package.data()), static_cast<qsizetype>(package.size())));
    struct Case {
        const char* type;
        QStringList arguments;
    };
    const Case cases[] = {
        {"TVK9", {"download", "font", FilePath(QStringLiteral("SANS.TTF"))}},
        {"TVK9", {"download", "library", "--encoding", "gbk", FilePath(QStringLiteral("SANS.TTF"))}},
        {"QA", {"download", "package", FilePath(QStringLiteral("update.pkg"))}},
        {"K31P", {"download", "firmware", FilePath(QStringLiteral("SANS.TTF"))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CliRun run = Cli(QStringList{"-p", "NET,127.0.0.1:1", "-t", QString::fromLatin1(c.type)} + c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, QStringLiteral("tagsmith-cli: The port could not be opened: NET,127.0.0.1:1 \u2013 connection refused (-352)\n"));
    }
}

TEST_F(DownloadTest, StoredFontPrintsItsTestText)
{
    // A TSPL type: the font's test text is a TSPL label.
    const int tspl = AddPrinter(QStringLiteral("TVK9"), ShippedProfile("qa.profile"));
    PrinterAt(tspl).putStoredFile("fonts", "E_SANS.TTF", {1, 2, 3});
    const CliRun run = Cli({QStringLiteral("-p"), QString::number(tspl), QStringLiteral("files"), QStringLiteral("fonts"),
                            QStringLiteral("print"), QStringLiteral("SANS.TTF"), QStringLiteral("--text"), QStringLiteral("Abc"),
                            QStringLiteral("--width"), QStringLiteral("40")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_TRUE(Eventually([&] { return !PrinterAt(tspl).printJobs().empty(); }));
    const std::vector<uint8_t> job = PrinterAt(tspl).printJobs().front().bytes;
    EXPECT_EQ(std::string(job.begin(), job.end()),
              "SIZE 40 mm,30 mm\r\nCLS\r\nTEXT 10,10,\"SANS.TTF\",0,48,48,\"Abc\"\r\nPRINT 1,1\r\n");
    EXPECT_EQ(Cli({QStringLiteral("-p"), QString::number(tspl), QStringLiteral("files"), QStringLiteral("fonts"),
                   QStringLiteral("print"), QStringLiteral("SANS.TTF"), QStringLiteral("--width"), QStringLiteral("900")})
                  .exitCode,
              2);
    // A quote in the text would end the TEXT command's string: refused, naming it, nothing printed.
    const CliRun quoted = Cli({QStringLiteral("-p"), QString::number(tspl), QStringLiteral("files"), QStringLiteral("fonts"),
                               QStringLiteral("print"), QStringLiteral("SANS.TTF"), QStringLiteral("--text"), QStringLiteral("5\"")});
    EXPECT_EQ(quoted.exitCode, 2);
    EXPECT_TRUE(quoted.err.contains(QStringLiteral("U+0022"))) << quoted.err.toStdString();
    EXPECT_EQ(PrinterAt(tspl).printJobs().size(), 1u);
}

TEST_F(DownloadTest, FontLibraryGoesOutWithItsEncoding)
{
    const QByteArray library = Pattern(3000);
    WriteFileBytes(FilePath(QStringLiteral("lib.bin")), library);
    const CliRun run = Cli(Args({"download", "library", "--encoding", "big5"}) + QStringList{FilePath(QStringLiteral("lib.bin"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(PrinterAt(row).storedFile("userfont", "big5"), Vector(library));
    const CliRun unknown = Cli(Args({"download", "library", "--encoding", "utf8"}) + QStringList{FilePath(QStringLiteral("lib.bin"))});
    EXPECT_EQ(unknown.exitCode, 2);
}

TEST_F(DownloadTest, UpdatePackageAppliedAndDamagedOneRefused)
{
    // Update packages are the QA family's firmware path.
    row = AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
    const std::vector<uint8_t> package = virtualprinter::MakePackage({{1, "fw", "2.0.1", Vector(Pattern(2500))}});
    WriteFileBytes(FilePath(QStringLiteral("update.pkg")), QByteArray(reinterpret_cast<const char*>(package.data()), static_cast<qsizetype>(package.size())));
    const CliRun run = Cli(Args({"download", "package"}) + QStringList{FilePath(QStringLiteral("update.pkg"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(PrinterAt(row).packageEntry("fw"), Vector(Pattern(2500)));

    PrinterAt(row).clearTranscript();
    WriteFileBytes(FilePath(QStringLiteral("cut.pkg")), QByteArray(reinterpret_cast<const char*>(package.data()), 1000));
    const CliRun cut = Cli(Args({"download", "package"}) + QStringList{FilePath(QStringLiteral("cut.pkg"))});
    EXPECT_EQ(cut.exitCode, 3);
    EXPECT_TRUE(RequestKinds(PrinterAt(row)).empty());
}

TEST_F(DownloadTest, FirmwareImageApplied)
{
    virtualprinter::Profile profile = ShippedProfile("qa.profile");
    profile.packLength = 16 * 1024;  // the largest packet a printer may ask for
    // Firmware packets are the K31P's firmware path.
    const int updating = AddPrinter(QStringLiteral("K31P"), profile);
    const std::vector<uint8_t> image = virtualprinter::MakeFirmwareImage(Vector(Pattern(5000)), {3, 1, 4, 0});
    WriteFileBytes(FilePath(QStringLiteral("fw.bin")), QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())));
    const CliRun run = Cli({QStringLiteral("-p"), QString::number(updating), QStringLiteral("download"), QStringLiteral("firmware"), FilePath(QStringLiteral("fw.bin"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(PrinterAt(updating).updatesCompleted(), 1);
}

TEST_F(DownloadTest, InterruptCancelsAndReleasesThePort)
{
    virtualprinter::Faults slow;
    slow.delayMs = 30;
    PrinterAt(row).setFaults(slow);
    WriteFileBytes(FilePath(QStringLiteral("BIG.TTF")), FontPattern(400 * 1024));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAGSMITH_HOME"), home.path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TAGSMITH_CLI), Args({"download", "font"}) + QStringList{FilePath(QStringLiteral("BIG.TTF"))});
    ASSERT_TRUE(process.waitForStarted());
    // Once blocks are going out.
    for (int i = 0; i < 200 && !process.readAllStandardError().contains("KB"); ++i) process.waitForReadyRead(50);
    // A process that already ended has no id, and kill(0) would interrupt this test's own group.
    ASSERT_GT(process.processId(), 0) << process.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // Ended by Ctrl-C, as shells report it, after the port was released.
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_TRUE(process.readAllStandardError().contains("Cancelled; the port was released."));
    PrinterAt(row).setFaults({});
    const CliRun after = Cli(Args({"test"}));
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
}

TEST_F(DownloadTest, ASecondCtrlCEndsTheRunWithoutWaitingForThePrinter)
{
    // The first Ctrl-C waits for the exchange under way; a printer that holds its answer must
    // not hold the terminal against a second one.
    virtualprinter::Faults slow;
    slow.delayMs = 3000;
    PrinterAt(row).setFaults(slow);
    PrinterAt(row).clearTranscript();
    WriteFileBytes(FilePath(QStringLiteral("BIG.TTF")), FontPattern(64 * 1024));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAGSMITH_HOME"), home.path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TAGSMITH_CLI), Args({"download", "font"}) + QStringList{FilePath(QStringLiteral("BIG.TTF"))});
    ASSERT_TRUE(process.waitForStarted());
    // Once the run talks to the printer, which holds its answers.
    for (int i = 0; i < 300 && PrinterAt(row).transcript().empty(); ++i) process.waitForFinished(50);
    ASSERT_FALSE(PrinterAt(row).transcript().empty()) << process.readAllStandardError().toStdString();
    // A process that already ended has no id, and kill(0) would interrupt this test's own group.
    ASSERT_GT(process.processId(), 0) << process.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_FALSE(process.waitForFinished(300)) << "the first Ctrl-C lets the exchange end";
    ASSERT_GT(process.processId(), 0);
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(1000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    PrinterAt(row).setFaults({});
}

}  // namespace
}  // namespace clitest
