// The printer list file: reading, the bytes of every kind of write, and that a failed or
// interrupted rewrite leaves the old list as it was.
#include "PrinterList.h"
#include "TextFileEncoding.h"
#include "CodePageText.h"
#include "test_home.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardItemModel>

namespace {

using PrinterListFile = TestHome;

TEST_F(PrinterListFile, ReadsNonBlankLinesAndSplitsFields)
{
    WriteBytes(ListPath(),
               "\r\n  \r\nK31|USB|USB\r\n\t\r\nV58|COM|COM3,BAUDRATE_9600\nX63|NET|NET,10.1.2.3|extra\r\n"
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

// A file saved by hand in any encoding a Windows editor offers: every kind of change keeps that
// encoding and the untouched rows exactly as they were.
TEST_F(PrinterListFile, ChangesKeepTheEncodingOfTheFile)
{
    const QString chinese = QString::fromUtf8("标签机");
    auto text = [](const QStringList& lines) { return lines.join("\r\n") + "\r\n"; };
    const QStringList before{chinese + "|USB|USB", "K31|NET|NET,10.0.0.1"};
    struct Encoded {
        const char* name;
        TextFileEncoding encoding;
        const char* ansiCodePage;
    };
    const Encoded encodings[] = {
        {"UTF-16LE with BOM", TextFileEncoding::Utf16LeBom, "1252"},
        {"UTF-16BE with BOM", TextFileEncoding::Utf16BeBom, "1252"},
        {"UTF-8 with BOM", TextFileEncoding::Utf8Bom, "1252"},
        {"UTF-8 without BOM", TextFileEncoding::Utf8, "1252"},
        {"ANSI code page 936", TextFileEncoding::Ansi, "936"},
    };
    struct Change {
        const char* name;
        std::function<bool()> run;
        QStringList after;
    };
    const Change changes[] = {
        {"append", [&] { return AppendPrinterListLine("V58|USB|USB", nullptr, ListPath()); }, {chinese + "|USB|USB", "K31|NET|NET,10.0.0.1", "V58|USB|USB"}},
        {"replace", [&] { return ReplacePrinterListLine(1, chinese + "|LPT|LPT1", nullptr, ListPath()); }, {chinese + "|USB|USB", chinese + "|LPT|LPT1"}},
        {"save after deletion",
         [&] { return SavePrinterList(QList<PrinterListEntry>{{chinese, "USB", "USB"}}, nullptr, ListPath()); },
         {"", chinese + "|USB|USB"}},
    };
    for (const Encoded& file : encodings) {
        qputenv("TAGSMITH_ANSI_CODEPAGE", file.ansiCodePage);
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(file.name) + ", " + change.name);
            WriteBytes(ListPath(), EncodeTextFileKeepingEverything(text(before), file.encoding, 936));
            ASSERT_TRUE(change.run());
            EXPECT_EQ(FileBytes(ListPath()), EncodeTextFileKeepingEverything(text(change.after), file.encoding, 936));
            EXPECT_EQ(ReadPrinterList(ListPath()).first().printerType, chinese);
        }
    }
    qunsetenv("TAGSMITH_ANSI_CODEPAGE");
}

// An entry the file's code page cannot hold turns the whole file into UTF-8 with a byte-order
// mark: nothing, old or new, is stored as "?".
TEST_F(PrinterListFile, EntryOutsideTheCodePageTurnsTheFileIntoUtf8)
{
    qputenv("TAGSMITH_ANSI_CODEPAGE", "1252");
    const QString german = QString::fromUtf8("Größe|USB|USB");
    const QString chinese = QString::fromUtf8("标签机|NET|NET,10.0.0.1");
    const QByteArray utf8Bom = "\xEF\xBB\xBF";
    const QByteArray old = TextToCodePage(german + "\r\n", 1252);
    const std::pair<const char*, std::function<bool()>> changes[] = {
        {"append", [&] { return AppendPrinterListLine(chinese, nullptr, ListPath()); }},
        {"replace", [&] { return AppendPrinterListLine("K31|USB|USB", nullptr, ListPath()) &&
                                 ReplacePrinterListLine(1, chinese, nullptr, ListPath()); }},
        {"save", [&] { return SavePrinterList(ReadPrinterList(ListPath()) + QList<PrinterListEntry>{ParsePrinterListLine(chinese)},
                                              nullptr, ListPath()); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        WriteBytes(ListPath(), old);
        ASSERT_TRUE(change());
        const QByteArray bytes = FileBytes(ListPath());
        EXPECT_TRUE(bytes.startsWith(utf8Bom));
        EXPECT_TRUE(bytes.contains((german + "\r\n").toUtf8()));
        EXPECT_TRUE(bytes.endsWith((chinese + "\r\n").toUtf8()));
        EXPECT_EQ(ReadPrinterListLines(ListPath()).first(), german);
    }
    // In a code page that has the characters the file stays in it.
    WriteBytes(ListPath(), "K31|USB|USB\r\n");
    ASSERT_TRUE(AppendPrinterListLine(german, nullptr, ListPath()));
    EXPECT_EQ(FileBytes(ListPath()), "K31|USB|USB\r\n" + old);
    qunsetenv("TAGSMITH_ANSI_CODEPAGE");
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
