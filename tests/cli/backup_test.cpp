// Backup and clone: a block read to a file, written back and read again changes nothing, and
// the bytes on the wire are exactly the file's.
#include "cli_fixture.h"

namespace clitest {
namespace {

TEST_F(CliTest, BackupWriteReadBackChangesNothing)
{
    const int row = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    const virtualprinter::Block original = PrinterAt(row).parameterBlock();
    const QString backup = FilePath(QStringLiteral("backup.bin"));
    const QString again = FilePath(QStringLiteral("again.bin"));

    const CliRun read = Cli({QStringLiteral("-p"), QString::number(row), QStringLiteral("block"), QStringLiteral("read"), QStringLiteral("-o"), backup});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    const QByteArray saved = FileBytes(backup);
    ASSERT_EQ(saved.size(), 256);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(original.data()), 256), saved);

    const CliRun write = Cli({QStringLiteral("-p"), QString::number(row), QStringLiteral("block"), QStringLiteral("write"), backup});
    ASSERT_EQ(write.exitCode, 0) << write.err.toStdString();
    // Written, and the same as before.
    EXPECT_TRUE(Eventually([&] {
        const std::vector<std::string> kinds = RequestKinds(PrinterAt(row));
        return std::find(kinds.begin(), kinds.end(), "block-write") != kinds.end();
    }));
    EXPECT_EQ(PrinterAt(row).parameterBlock(), original);

    const CliRun readBack = Cli({QStringLiteral("-p"), QString::number(row), QStringLiteral("block"), QStringLiteral("read"), QStringLiteral("-o"), again});
    ASSERT_EQ(readBack.exitCode, 0) << readBack.err.toStdString();
    EXPECT_EQ(FileBytes(again), saved);
}

TEST_F(CliTest, BlockOfOnePrinterClonedOntoAnother)
{
    const int source = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    const int target = AddPrinter(QStringLiteral("K31"), virtualprinter::Profile());
    const QString backup = FilePath(QStringLiteral("k31.bin"));
    ASSERT_EQ(Cli({QStringLiteral("-p"), QString::number(source), QStringLiteral("block"), QStringLiteral("read"), QStringLiteral("-o"), backup}).exitCode, 0);
    ASSERT_NE(PrinterAt(target).parameterBlock(), PrinterAt(source).parameterBlock());
    const CliRun write = Cli({QStringLiteral("-p"), QString::number(target), QStringLiteral("block"), QStringLiteral("write"), backup});
    EXPECT_EQ(write.exitCode, 0) << write.err.toStdString();
    EXPECT_TRUE(Eventually([&] { return PrinterAt(target).parameterBlock() == PrinterAt(source).parameterBlock(); }));
}

}  // namespace
}  // namespace clitest
