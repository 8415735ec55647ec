// The printer list file: reading, the bytes of every kind of write, and that a failed or
// interrupted rewrite leaves the old list as it was.
#include "PrinterList.h"
#include "test_home.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardItemModel>

namespace {

using PrinterListFile = TestHome;

TEST_F(PrinterListFile, ReadsNonBlankLinesAndSplitsFields)
{
    WriteBytes(ListPath(), "\r\n  \r\nK31|USB|USB\r\n\t\r\nV58|COM|COM3,BAUDRATE_9600\nX63|NET|NET,10.1.2.3|extra\r\n"
                           "K31\r\nV58|LPT");
    const QList<PrinterListEntry> rows = ReadPrinterList(ListPath());
    const QList<PrinterListEntry> expected{
        {"K31", "USB", "USB"},
        {"V58", "COM", "COM3,BAUDRATE_9600"},
        {"X63", "NET", "NET,10.1.2.3"},
        {"K31", "", ""},  // short lines still give a row, with the missing fields empty
        {"V58", "LPT", ""},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(ReadPrinterList(FilesFolder() + "missing.txt").isEmpty());
}

TEST_F(PrinterListFile, SaveAfterDeletionStartsWithEmptyLineAndLoadsTheSameRows)
{
    const QList<PrinterListEntry> rows{{"K31", "USB", "USB"}, {"V58", "NET", "NET,10.0.0.9"}};
    ASSERT_TRUE(SavePrinterList(rows, nullptr, ListPath()));
    EXPECT_EQ(FileBytes(ListPath()), QByteArray("\r\nK31|USB|USB\r\nV58|NET|NET,10.0.0.9\r\n"));
    EXPECT_EQ(ReadPrinterList(ListPath()), rows);

    // The main window hands over its list view's model: caption and the two sub-items.
    QStandardItemModel model(0, 3);
    model.appendRow({new QStandardItem("X63"), new QStandardItem("COM"),
                     new QStandardItem("/dev/ttyUSB0,BAUDRATE_115200")});
    ASSERT_TRUE(SavePrinterList(model, nullptr, ListPath()));
    EXPECT_EQ(FileBytes(ListPath()), QByteArray("\r\nX63|COM|/dev/ttyUSB0,BAUDRATE_115200\r\n"));
}

TEST_F(PrinterListFile, AppendKeepsEverythingThereByteForByte)
{
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"missing file", "<none>", "V58|USB|USB\r\n"},
        {"empty file", "", "V58|USB|USB\r\n"},
        {"blank lines and odd endings kept", "\r\nK31|USB|USB\n\n", "\r\nK31|USB|USB\n\nV58|USB|USB\r\n"},
        {"last line without its end", "K31|USB|USB", "K31|USB|USB\r\nV58|USB|USB\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ListPath());
        if (c.before != "<none>") WriteBytes(ListPath(), c.before);
        ASSERT_TRUE(AppendPrinterListLine("V58|USB|USB", nullptr, ListPath()));
        EXPECT_EQ(FileBytes(ListPath()), c.after);
    }
}

TEST_F(PrinterListFile, ReplaceRewritesNonBlankLinesInOrder)
{
    WriteBytes(ListPath(), "\r\nK31|USB|USB\r\n\r\nV58|LPT|LPT1\r\nX63|USB|USB\r\n");
    ASSERT_TRUE(ReplacePrinterListLine(1, "V58|NET|NET,10.0.0.1", nullptr, ListPath()));
    EXPECT_EQ(FileBytes(ListPath()), QByteArray("K31|USB|USB\r\nV58|NET|NET,10.0.0.1\r\nX63|USB|USB\r\n"));

    // A row that is not in the file changes nothing (the list may have been edited meanwhile).
    const QByteArray before = FileBytes(ListPath());
    for (int row : {-1, 3, 100}) {
        QString error;
        EXPECT_FALSE(ReplacePrinterListLine(row, "K31|USB|USB", &error, ListPath())) << row;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(FileBytes(ListPath()), before);
    }
}

TEST_F(PrinterListFile, LinesAreWrittenInTheAnsiCodePageAndLineBreaksCannotSplitAnEntry)
{
    ASSERT_TRUE(WritePrinterListLines({QString::fromUtf8("K31\xC3\xA9|NET|NET,a\r\nV58|USB|USB")},
                                      nullptr, ListPath()));
    // 1033 -> code page 1252: é is one byte; the typed line break is dropped, not stored.
    EXPECT_EQ(FileBytes(ListPath()), QByteArray("K31\xE9|NET|NET,aV58|USB|USB\r\n"));
    EXPECT_EQ(ReadPrinterList(ListPath()).size(), 1);
}

// Every kind of change goes through the temporary file: a write that fails (a full disk) leaves
// the old list untouched and is reported.
TEST_F(PrinterListFile, FailedWriteLeavesTheOldListIntact)
{
    const QByteArray old = "\r\nK31|USB|USB\r\nV58|COM|COM3,BAUDRATE_9600\r\n";
    const std::pair<const char*, std::function<bool(QString*)>> changes[] = {
        {"append", [&](QString* e) { return AppendPrinterListLine("X63|USB|USB", e, ListPath()); }},
        {"replace", [&](QString* e) { return ReplacePrinterListLine(0, "X63|USB|USB", e, ListPath()); }},
        {"save", [&](QString* e) { return SavePrinterList(QList<PrinterListEntry>{{"X63", "USB", "USB"}}, e, ListPath()); }},
    };
    SetPrinterListContentWriter([](QIODevice& file, const QByteArray& content) {
        file.write(content.left(content.size() / 2));  // the disk fills up halfway
        return false;
    });
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        WriteBytes(ListPath(), old);
        QString error;
        EXPECT_FALSE(change(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(FileBytes(ListPath()), old);
        // No half-written temporary file is left beside the list either.
        EXPECT_EQ(QDir(FilesFolder()).entryList({"PrinterList*"}, QDir::Files | QDir::Hidden),
                  QStringList{"PrinterList.txt"});
    }
}

TEST_F(PrinterListFile, ProcessKilledInTheMiddleOfARewriteLeavesTheOldList)
{
    const QByteArray old = "K31|USB|USB\r\nV58|LPT|LPT1\r\n";
    WriteBytes(ListPath(), old);
    QProcess helper;
    helper.start(QCoreApplication::applicationFilePath(), {"--rewrite-and-die", ListPath()});
    ASSERT_TRUE(helper.waitForFinished(30000));
    ASSERT_EQ(helper.exitStatus(), QProcess::CrashExit) << "the helper was to be killed mid-write";
    EXPECT_EQ(FileBytes(ListPath()), old);
}

}  // namespace
