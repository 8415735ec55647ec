// Backup and clone: a block read to a file, written back and read again changes nothing, and
// the bytes on the wire are exactly the file's.
#include <cstring>

#include "cli_fixture.h"

namespace clitest {
namespace {

TEST_F(CliTest, BackupWriteReadBackChangesNothing)
{
    const int row = AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    // Taken before the first command, so the later comparisons are against the untouched block.
    const virtualprinter::Block original = PrinterAt(row).parameterBlock();
    const QString backup = FilePath(QStringLiteral("backup.bin"));
    const QString again = FilePath(QStringLiteral("again.bin"));

    const CliRun read = Cli({QStringLiteral("-p"), QString::number(row), QStringLiteral("block"), QStringLiteral("read"), QStringLiteral("-o"), backup});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    const QByteArray saved = FileBytes(backup);
    // Has to be fatal: the file must be a whole block before its bytes are compared and it is
    // written back.
    ASSERT_EQ(saved.size(), 256);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(original.data()), 256), saved);

    const CliRun write = Cli({QStringLiteral("-p"), QString::number(row), QStringLiteral("block"), QStringLiteral("write"), backup});
    ASSERT_EQ(write.exitCode, 0) << write.err.toStdString();
    // Written, and the same as before.
    EXPECT_TRUE(Eventually([&] {
        // The block was equal to the original before the write too, so equality alone would prove
        // nothing. The request log has to show the write first; only then does the comparison
        // below say something about it.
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
    // A default profile, so that the target starts with other settings than the source.
    const int target = AddPrinter(QStringLiteral("K31"), virtualprinter::Profile());
    const QString backup = FilePath(QStringLiteral("k31.bin"));
    ASSERT_EQ(Cli({QStringLiteral("-p"), QString::number(source), QStringLiteral("block"), QStringLiteral("read"), QStringLiteral("-o"), backup}).exitCode, 0);
    // The two blocks must differ beforehand, or the equality at the end would hold without a
    // write.
    ASSERT_NE(PrinterAt(target).parameterBlock(), PrinterAt(source).parameterBlock());
    const CliRun write = Cli({QStringLiteral("-p"), QString::number(target), QStringLiteral("block"), QStringLiteral("write"), backup});
    EXPECT_EQ(write.exitCode, 0) << write.err.toStdString();
    // Unlike in the test above, waiting for equality is enough here, since the blocks were shown
    // to differ.
    EXPECT_TRUE(Eventually([&] { return PrinterAt(target).parameterBlock() == PrinterAt(source).parameterBlock(); }));
}

}  // namespace
}  // namespace clitest

namespace clitest {
namespace {

// A W72 block: density at 57, Bluetooth name at 215 (16 bytes) and PIN at 231 (4 bytes).
virtualprinter::Profile W72Profile(uint8_t density, const char* bluetoothName, const char* pin)
{
    virtualprinter::Profile profile;
    profile.printerType = "W72";
    profile.language = "TSPL";
    profile.keyProtocol = false;
    // Bytes not set below keep their default values, including those behind a name shorter than
    // its field.
    virtualprinter::Block block = virtualprinter::DefaultBlock();
    block[57] = density;
    // Copied without the terminating zero and without a length check, so a caller has to keep to
    // 16 bytes here and 4 for the PIN. "SHOP-MASTER" takes 11 bytes, 215 to 225.
    std::copy(bluetoothName, bluetoothName + std::strlen(bluetoothName), block.begin() + 215);
    std::copy(pin, pin + std::strlen(pin), block.begin() + 231);
    // Sealing comes last because the checksum has to cover the density, name and PIN just written.
    virtualprinter::SealBlock(block);
    profile.block = block;
    return profile;
}

std::string Field(const virtualprinter::Block& block, int offset, int width)
{
    // The width bounds the field first, as a four-digit PIN fills its 4 bytes and has no zero of
    // its own. Going through c_str() then cuts a shorter value at its first zero. The offset plus
    // the width must stay within the block.
    return std::string(reinterpret_cast<const char*>(block.data()) + offset, width).c_str();
}

TEST_F(CliTest, BlockPinMaskedUnlessAskedFor)
{
    const int w72 = AddPrinter(QStringLiteral("W72"), W72Profile(3, "A", "4711"));
    const auto get = [&](const QStringList& arguments) {
        return Cli(QStringList{QStringLiteral("-p"), QString::number(w72), QStringLiteral("settings"), QStringLiteral("get")} + arguments);
    };
    EXPECT_EQ(get({QStringLiteral("BTPWD")}).out, QStringLiteral("BTPWD=****\n"));
    EXPECT_EQ(get({QStringLiteral("--show-pin"), QStringLiteral("BTPWD")}).out, QStringLiteral("BTPWD=4711\n"));
    // Asks for the settings without naming the PIN, then searches the whole output for its digits,
    // so a leak under another name would show as well.
    const CliRun json = Cli({QStringLiteral("--json"), QStringLiteral("-p"), QString::number(w72), QStringLiteral("settings")});
    EXPECT_FALSE(json.out.contains(QStringLiteral("4711"))) << json.out.toStdString();
}

TEST_F(CliTest, CloneOntoAFleetKeepsEachPrintersIdentity)
{
    // The rows are written out as numbers further down, so the order of adding counts: the master
    // is row 1 and the three others are rows 2 to 4.
    AddPrinter(QStringLiteral("W72"), W72Profile(9, "SHOP-MASTER", "1111"));
    const char* names[] = {"DOCK-1", "DOCK-2", "DOCK-3"};
    const char* pins[] = {"2001", "2002", "2003"};
    for (int i = 0; i < 3; ++i) AddPrinter(QStringLiteral("W72"), W72Profile(2, names[i], pins[i]));
    const QString master = FilePath(QStringLiteral("master.bin"));
    ASSERT_EQ(Cli({QStringLiteral("-p"), QStringLiteral("1"), QStringLiteral("block"), QStringLiteral("read"), QStringLiteral("-o"), master}).exitCode, 0);

    const CliRun clone = Cli({QStringLiteral("--rows"), QStringLiteral("2-4"), QStringLiteral("--jobs"), QStringLiteral("3"),
                              QStringLiteral("block"), QStringLiteral("write"), master, QStringLiteral("--keep-identity")});
    ASSERT_EQ(clone.exitCode, 0) << clone.err.toStdString() << clone.out.toStdString();
    for (int i = 0; i < 3; ++i) {
        const int row = i + 2;
        // The density going from 2 to 9 shows that the clone has arrived. Name and PIN were right
        // before it, so checking them earlier would prove nothing.
        ASSERT_TRUE(Eventually([&] { return PrinterAt(row).parameterBlock()[57] == 9; })) << row;
        const virtualprinter::Block block = PrinterAt(row).parameterBlock();
        EXPECT_EQ(Field(block, 215, 16), names[i]);
        EXPECT_EQ(Field(block, 231, 4), pins[i]);
        // The block written is neither the master's nor the printer's old one but a mix of both,
        // so its checksum has to fit the mix.
        EXPECT_TRUE(virtualprinter::BlockIsValid(block));
    }
    // Without the option the copy is whole, identity included.
    ASSERT_EQ(Cli({QStringLiteral("-p"), QStringLiteral("4"), QStringLiteral("block"), QStringLiteral("write"), master}).exitCode, 0);
    // Row 4 still carried DOCK-3 after the first clone, so the master's name can only come from
    // this write.
    ASSERT_TRUE(Eventually([&] { return Field(PrinterAt(4).parameterBlock(), 215, 16) == "SHOP-MASTER"; }));
}

TEST_F(CliTest, KeepIdentityNamesWhatItKeptAndRefusesKeyPrinters)
{
    const int w72 = AddPrinter(QStringLiteral("W72"), W72Profile(3, "A", "1234"));
    const int qa = AddPrinter(QStringLiteral("QA"), ShippedProfile("qa.profile"));
    // The lambda is called on the spot; it keeps the block alive in a local while QByteArray
    // copies its 256 bytes.
    WriteFileBytes(FilePath(QStringLiteral("b.bin")), [&] {
        const virtualprinter::Block block = W72Profile(5, "B", "9999").block;
        return QByteArray(reinterpret_cast<const char*>(block.data()), 256);
    }());
    const CliRun json = Cli({QStringLiteral("--json"), QStringLiteral("-p"), QString::number(w72), QStringLiteral("block"),
                             QStringLiteral("write"), FilePath(QStringLiteral("b.bin")), QStringLiteral("--keep-identity")});
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    // The match is on the exact text, so the order of the two names and the lack of spaces count
    // too.
    EXPECT_TRUE(json.out.contains(QStringLiteral("\"kept\":[\"BTName\",\"BTPWD\"]"))) << json.out.toStdString();

    const CliRun key = Cli({QStringLiteral("-p"), QString::number(qa), QStringLiteral("block"), QStringLiteral("write"),
                            FilePath(QStringLiteral("b.bin")), QStringLiteral("--keep-identity")});
    // A printer with its settings in keys is refused with exit code 3 and a reason on the error
    // output, although the file itself is the one just accepted for the W72.
    EXPECT_EQ(key.exitCode, 3);
    EXPECT_TRUE(key.err.contains(QStringLiteral("keep their settings in keys"))) << key.err.toStdString();
}

}  // namespace
}  // namespace clitest
