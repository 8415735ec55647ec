// What tagsmith-cli checks before a printer hears anything: a block backup goes back only into
// the type it came from, a CPCL type needs a model the CPCL library knows, a raw command forced
// onto a type reaches it, and a broken installation is named rather than shown as an empty list.
#include "cli_fixture.h"

namespace clitest {
namespace {

QStringList Words(std::initializer_list<const char*> words)
{
    QStringList list;
    for (const char* word : words) list.append(QString::fromUtf8(word));
    return list;
}

bool Wrote(const virtualprinter::VirtualPrinter& printer, const char* kind)
{
    const std::vector<std::string> kinds = RequestKinds(printer);
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// A block printer of another type with the same block layout family, and a block of its own.
virtualprinter::Profile BlockPrinter(const char* type, uint8_t density)
{
    virtualprinter::Profile profile = ShippedProfile("demo-k31.profile");
    profile.printerType = type;
    profile.block[57] = density;
    virtualprinter::SealBlock(profile.block);
    return profile;
}

TEST_F(CliTest, BackupRecordsItsTypeAndGoesOnlyIntoThatType)
{
    const int k31 = AddPrinter(QStringLiteral("K31"), BlockPrinter("K31", 4));
    const int k31c = AddPrinter(QStringLiteral("K31C"), BlockPrinter("K31C", 2));
    const int other = AddPrinter(QStringLiteral("K31"), BlockPrinter("K31", 1));
    const QString backup = FilePath(QStringLiteral("k31.bin"));
    ASSERT_EQ(Cli(QStringList{"-p", QString::number(k31), "block", "read", "-o", backup}).exitCode, 0);
    // The file is byte for byte the printer's block; its type is recorded beside it.
    const virtualprinter::Block source = PrinterAt(k31).parameterBlock();
    EXPECT_EQ(FileBytes(backup), QByteArray(reinterpret_cast<const char*>(source.data()), 256));
    EXPECT_EQ(FileBytes(backup + QStringLiteral(".type")), QByteArray("type=K31\n"));

    const virtualprinter::Block before = PrinterAt(k31c).parameterBlock();
    const CliRun refused = Cli(QStringList{"-p", QString::number(k31c), "block", "write", backup});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("came from a printer of type K31, not K31C; nothing was written")))
        << refused.err.toStdString();
    EXPECT_FALSE(Wrote(PrinterAt(k31c), "block-write"));
    EXPECT_EQ(PrinterAt(k31c).parameterBlock(), before);

    // Forced, it goes in, and says so.
    const CliRun forced = Cli(QStringList{"-p", QString::number(k31c), "block", "write", backup, "--force"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    EXPECT_TRUE(forced.err.contains(QStringLiteral("written into this K31C as --force asks"))) << forced.err.toStdString();
    EXPECT_TRUE(Eventually([&] { return PrinterAt(k31c).parameterBlock() == source; }));

    // Into a printer of its own type it goes without a word.
    const CliRun same = Cli(QStringList{"-p", QString::number(other), "block", "write", backup});
    EXPECT_EQ(same.exitCode, 0) << same.err.toStdString();
    EXPECT_TRUE(same.err.isEmpty()) << same.err.toStdString();
    EXPECT_TRUE(Eventually([&] { return PrinterAt(other).parameterBlock() == source; }));
}

TEST_F(CliTest, BackupWithoutTypeRecordIsWrittenWithANoteAndABrokenRecordIsRefused)
{
    const int k31 = AddPrinter(QStringLiteral("K31"), BlockPrinter("K31", 1));
    const virtualprinter::Block block = BlockPrinter("K31", 5).block;
    const QString file = FilePath(QStringLiteral("old.bin"));
    WriteFileBytes(file, QByteArray(reinterpret_cast<const char*>(block.data()), 256));

    // A record that names no type says nothing to trust: refused unless forced.
    WriteFileBytes(file + QStringLiteral(".type"), "garbage");
    const CliRun broken = Cli(QStringList{"-p", QString::number(k31), "block", "write", file});
    EXPECT_EQ(broken.exitCode, 3) << broken.err.toStdString();
    EXPECT_FALSE(Wrote(PrinterAt(k31), "block-write"));

    // A backup from before types were recorded: its type cannot be told, so it goes in with a note.
    QFile::remove(file + QStringLiteral(".type"));
    const CliRun old = Cli(QStringList{"-p", QString::number(k31), "block", "write", file});
    EXPECT_EQ(old.exitCode, 0) << old.err.toStdString();
    EXPECT_TRUE(old.err.contains(QStringLiteral("does not record the printer type it came from"))) << old.err.toStdString();
    EXPECT_TRUE(Eventually([&] { return PrinterAt(k31).parameterBlock() == block; }));
}

TEST_F(CliTest, CpclTypeWithAModelTheLibraryDoesNotKnowSaysSo)
{
    virtualprinter::Profile profile;
    profile.printerType = "B5";
    profile.language = "CPCL";
    profile.keyProtocol = false;
    const int b5 = AddPrinter(QStringLiteral("B5"), profile);
    const CliRun run = Cli(Words({"-p", "1", "print-test", "Hello"}));
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.contains(QStringLiteral("The CPCL library does not know the model B5 that PrinterMap.ini gives printers of type B5")))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("could not be opened"))) << run.err.toStdString();
    EXPECT_TRUE(PrinterAt(b5).printJobs().empty());
}

TEST_F(CliTest, ForcedRawCommandReachesATypeWithoutTheCommandTest)
{
    const int kt58 = AddPrinter(QStringLiteral("KT58"), ShippedProfile("demo-k31.profile"));
    const CliRun refused = Cli(QStringList{"-p", QString::number(kt58), "send", "ZZZGETVERSION\\r\\n"});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_TRUE(RequestKinds(PrinterAt(kt58)).empty());
    const CliRun forced = Cli(QStringList{"-p", QString::number(kt58), "send", "--force", "ZZZGETVERSION\\r\\n"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    EXPECT_TRUE(forced.err.contains(QStringLiteral("Printers of type KT58 do not offer Command Test; sent all the same")))
        << forced.err.toStdString();
    EXPECT_TRUE(Eventually([&] { return Wrote(PrinterAt(kt58), "version"); }));
}

TEST_F(CliTest, FleetOfTheNamedTypeRuns)
{
    AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    // -t that names every row's type changes nothing.
    const CliRun run = Cli(Words({"--all", "-t", "K31", "detect"}));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.count(QStringLiteral("TSPL")), 2) << run.out.toStdString();
}

TEST_F(CliTest, MissingProgramFolderLanguageFileOrTypeTableIsNamed)
{
    AddPrinter(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    const struct {
        const char* file;  // removed from files/; empty: the whole folder
        const char* message;
    } cases[] = {
        {"PrinterTypeList_Label.ini", "The configuration file %1/files/PrinterTypeList_Label.ini is missing."},
        {"TagsmithForLabelLanguage.ini", "the language file %1/files/TagsmithForLabelLanguage.ini is missing."},
        {"", "the program folder %1/ has no files/ folder"},
    };
    for (const auto& c : cases) {
        if (*c.file)
            QFile::remove(FilePath(QStringLiteral("files/") + QLatin1String(c.file)));
        else
            QDir(FilePath(QStringLiteral("files"))).removeRecursively();
        for (const QStringList& arguments : {Words({"list"}), Words({"-p", "1", "test"})}) {
            const CliRun run = Cli(arguments);
            EXPECT_EQ(run.exitCode, 2) << c.file;
            EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.message).arg(home.path()))) << run.err.toStdString();
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        }
    }
}

}  // namespace
}  // namespace clitest
