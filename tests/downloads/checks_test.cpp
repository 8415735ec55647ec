// What the printer is given and what it says, checked before they steer a download: files that
// are empty or no font, free space that is no amount of bytes, and an acknowledgement that
// comes late while the printer could still be taking the block.
#include "AnswerTiming.h"
#include "DownloadEngine.h"
#include "FirmwareUpdate.h"
#include "IniTexts.h"
#include "SendableFile.h"
#include "download_fixture.h"

using namespace downloads;

namespace {

QByteArray Head(const char* tag, int tables, int size)
{
    QByteArray bytes = PatternBytes(size);
    bytes.replace(0, 4, QByteArray(tag, 4));
    if (size >= 6) {
        bytes[4] = static_cast<char>(tables >> 8);
        bytes[5] = static_cast<char>(tables);
    }
    return bytes;
}

QByteArray Collection(int fonts, int size)
{
    QByteArray bytes = PatternBytes(size);
    bytes.replace(0, 12, QByteArray("ttcf\x00\x01\x00\x00", 8) + QByteArray(4, '\0'));
    bytes[11] = static_cast<char>(fonts);
    return bytes;
}

}  // namespace

TEST_F(PrinterTest, EmptyFilesFirmwareBelowAKilobyteAndFontsThatAreNoneAreRefused)
{
    struct Case {
        const char* name;
        SendableKind kind;
        const char* file;
        QByteArray bytes;
        const char* refusalKey;  // empty: may go out
    };
    const Case cases[] = {
        {"TrueType", SendableKind::Font, "ARIAL.TTF", Head("\x00\x01\x00\x00", 1, 100), ""},
        {"OpenType with CFF outlines", SendableKind::Font, "Sans.otf", Head("OTTO", 2, 60), ""},
        {"Apple TrueType", SendableKind::Font, "old.ttf", Head("true", 1, 28), ""},
        {"collection", SendableKind::Font, "cjk.TTC", Collection(2, 200), ""},
        {"pattern bytes named .TTF", SendableKind::Font, "FAKE.TTF", PatternBytes(4096), "_ErrNotAFont"},
        {"a WOFF web font", SendableKind::Font, "web.ttf", Head("wOFF", 1, 100), "_ErrNotAFont"},
        {"a magic without its table directory", SendableKind::Font, "cut.ttf", Head("\x00\x01\x00\x00", 4, 40), "_ErrNotAFont"},
        {"no tables", SendableKind::Font, "none.ttf", Head("\x00\x01\x00\x00", 0, 100), "_ErrNotAFont"},
        {"the magic alone", SendableKind::Font, "four.ttf", QByteArray("OTTO", 4), "_ErrNotAFont"},
        {"a collection of no font", SendableKind::Font, "zero.ttc", Collection(0, 100), "_ErrNotAFont"},
        {"an empty font", SendableKind::Font, "EMPTY.TTF", QByteArray(), "_ErrFileEmpty"},
        {"a printer font of its own format", SendableKind::Font, "CODE.prtf", PatternBytes(10), ""},
        {"an empty printer font", SendableKind::Font, "CODE.prtf", QByteArray(), "_ErrFileEmpty"},
        {"an empty font library", SendableKind::FontLibrary, "gbk.lib", QByteArray(), "_ErrFileEmpty"},
        {"a font library", SendableKind::FontLibrary, "gbk.lib", PatternBytes(3), ""},
        {"an empty picture", SendableKind::Picture, "logo.png", QByteArray(), "_ErrFileEmpty"},
        {"empty firmware", SendableKind::Firmware, "fw.bin", QByteArray(), "_ErrFileEmpty"},
        {"firmware of 1023 bytes", SendableKind::Firmware, "fw.bin", PatternBytes(1023), "_ErrFileTooSmall"},
        {"firmware of a kilobyte", SendableKind::Firmware, "fw.bin", PatternBytes(1024), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString refusal = SendableFileRefusal(c.kind, QStringLiteral("/some/folder/") + c.file, c.bytes);
        if (!*c.refusalKey) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            continue;
        }
        QString expected = LangText(QString::fromLatin1(c.refusalKey)).replace("{1}", c.file);
        expected.replace("{2}", QString::number(c.bytes.size())).replace("{3}", QString::number(MinimumFirmwareSize));
        EXPECT_EQ(refusal, expected);
    }
}

TEST_F(PrinterTest, OnlyAWholeNumberOfBytesInRangeIsFreeSpaceAndAnyOtherAnswerIsNamed)
{
    struct Case {
        const char* remaining;
        bool sane;
        qint64 bytes;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"1048576", true, 1048576},
        {" 4096000 ", true, 4096000},
        {"1099511627776", true, MaximumFreeSpace},
        {"1099511627777", false, 0},
        {"99999999999999999999", false, 0},
        {"-5", false, 0},
        {"+5", false, 0},
        {"12 34", false, 0},
        {"4k", false, 0},
        {"0x1000", false, 0},
        {"ERROR", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remaining);
        const SpaceAnswer answer{QString::fromLatin1(c.remaining), QStringLiteral("100")};
        EXPECT_EQ(answer.sane(), c.sane);
        EXPECT_EQ(answer.freeBytes(), c.bytes);
        const QString refusal = FreeSpaceRefusal(answer);
        EXPECT_EQ(refusal.isEmpty(), c.sane);
        if (!c.sane) EXPECT_TRUE(refusal.contains(QString::fromLatin1(c.remaining).trimmed())) << refusal.toStdString();
    }
    // No answer is no refusal of its own: the download's own rules for a missing answer hold.
    EXPECT_TRUE(FreeSpaceRefusal(SpaceAnswer{}).isEmpty());
}

// The acknowledgement of a block comes 1.2 s after it, later than the pauses of the fixed
// timeline (20 ms and 5 x 150 ms) and than the 200 ms deadline set for the run: the printer
// may still be taking the block's 1036 bytes, a second at 9600 baud, so it is the answer.
TEST_F(PrinterTest, ABlockAcknowledgedLateWhileThePrinterCouldStillBeTakingItIsAccepted)
{
    StartPrinter();
    SetAnswerTimeoutMs(200);
    ASSERT_TRUE(AcquirePort());
    KeyDoArgs(QString::fromLatin1(Key_download), QString::fromLatin1(Key_fonts), QStringLiteral("E_LATE.TTF"));
    ASSERT_TRUE(AwaitDownloadStart());
    virtualprinter::Faults late = printer->faults();
    late.delayMs = 1200;
    printer->setFaults(late);
    const QByteArray data = PatternBytes(1000);
    EXPECT_EQ(SendDownloadBlock(data, 0, DownloadDriver::Threaded), BlockResult::Accepted);
    ReleasePort();
    EXPECT_EQ(printer->storedFile("fonts", "E_LATE.TTF"), ToVector(data));
}
