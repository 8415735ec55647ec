// The command test: the hexadecimal parser, the view conversions, the corrections and file
// loading as units; the window sending, repeating and reading against a virtual printer.
#include <QClipboard>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "CommandText.h"
#include "FormCommandTest.h"
#include "tools_fixture.h"

namespace toolstest {
namespace {

// ---- units ----

// A file of those bytes in folder.
QString WriteFile(const QTemporaryDir& folder, const char* name, const QByteArray& bytes)
{
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

struct HexCase {
    const char* page;
    std::string bytes;
    int errorPosition;
    const char* errorPiece;
};

TEST(HexCommandParser, PiecesBecomeBytesAndABadPieceLeavesZeros)
{
    const HexCase cases[] = {
        {"0x1B,0x40", "\x1B\x40", -1, ""},
        {"1b 40\r\n0a", "\x1B\x40\x0A", -1, ""},
        {"1FF", "\xFF", -1, ""},
        {"12345", "\x45", -1, ""},
        {"  1B   40  ", "\x1B\x40", -1, ""},
        {"1B,,40", "\x1B\x40", -1, ""},
        {"", "", -1, ""},
        {"1B ZZ 40", std::string("\x1B\x00\x00", 3), 1, "ZZ"},
        {"G1", std::string("\x00", 1), 0, "G1"},
        // Only the lower-case "0x" is a prefix.
        {"0X1B 40", std::string("\x00\x00", 2), 0, "0X1B"},
        {"1B 4 0x", std::string("\x1B\x04", 2), -1, ""},
        {"1B\t40", std::string("\x00", 1), 0, "1B\t40"},
    };
    for (const HexCase& c : cases) {
        const HexCommand parsed = ParseHexCommand(QString::fromLatin1(c.page));
        EXPECT_EQ(parsed.bytes, Q(c.bytes)) << c.page;
        EXPECT_EQ(parsed.errorPosition, c.errorPosition) << c.page;
        EXPECT_EQ(parsed.errorPiece, QString::fromLatin1(c.errorPiece)) << c.page;
    }
}

struct ViewCase {
    const char* hex;
    int codePage;
    QString text;
};

TEST(CommandViews, HexadecimalToTextKeepsDoubleByteCharacters)
{
    const ViewCase cases[] = {
        {"41 42 D6 D0", 936, QStringLiteral("AB\u4E2D")},
        {"41 42 D6 D0", 1252, QStringLiteral("AB\u00D6\u00D0")},
        {"0D 0A 41", 936, QStringLiteral("\r\nA")},
        // Line breaks and commas separate as they do when sending.
        {"41\r\n42,0x43", 936, QStringLiteral("ABC")},
        {"", 936, QString()},
    };
    for (const ViewCase& c : cases)
        EXPECT_EQ(HexToCommandText(QString::fromLatin1(c.hex), c.codePage), c.text) << c.hex << " " << c.codePage;
}

TEST(CommandViews, TextToHexadecimalAndBackGivesTheSameBytes)
{
    const std::pair<QString, int> texts[] = {
        {QStringLiteral("AB\u4E2D\r\nC"), 936}, {QStringLiteral("caf\u00E9"), 1252}, {QStringLiteral("\u65E5\u672C"), 932}};
    for (const auto& [text, codePage] : texts) {
        const QString hex = CommandTextToHex(text, codePage);
        EXPECT_EQ(HexToCommandText(hex, codePage), text) << hex.toStdString();
    }
    EXPECT_EQ(CommandTextToHex(QStringLiteral("AB\u4E2D"), 936), QStringLiteral("41 42 D6 D0 "));
}

TEST(CommandCorrections, ReadLengthOneTo256AndIntervalAtLeast100)
{
    const std::pair<const char*, int> readLengths[] = {{"999", 256}, {"257", 256}, {"256", 256}, {"0", 1}, {"", 1}, {"1", 1}, {"12", 12}};
    for (const auto& [text, corrected] : readLengths) EXPECT_EQ(CorrectedReadLength(QString::fromLatin1(text)), corrected) << text;
    const std::pair<const char*, int> intervals[] = {{"50", 100}, {"", 100}, {"0", 100}, {"100", 100}, {"999999", 999999}};
    for (const auto& [text, corrected] : intervals) EXPECT_EQ(CorrectedSendInterval(QString::fromLatin1(text)), corrected) << text;
}

TEST(CommandFiles, HexadecimalViewGetsTheBytesTextViewTheLines)
{
    QTemporaryDir folder;
    const QString path = WriteFile(folder, "command.txt", "SIZE 30 mm\r\n\r\nCLS\n");
    QString text, error;
    ASSERT_TRUE(LoadCommandFile(path, true, 1252, text, error));
    EXPECT_EQ(text, QStringLiteral("53 49 5A 45 20 33 30 20 6D 6D 0D 0A 0D 0A 43 4C 53 0A "));
    ASSERT_TRUE(LoadCommandFile(path, false, 1252, text, error));
    EXPECT_EQ(text, QStringLiteral("SIZE 30 mm\r\n\r\nCLS\r\n"));
    EXPECT_FALSE(LoadCommandFile(folder.filePath(QStringLiteral("missing.txt")), false, 1252, text, error));
    EXPECT_FALSE(error.isEmpty());
}

// ---- the window ----

class CommandTestWindow : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        StartPrinterOfLanguage("ESC");
    }
    void TearDown() override
    {
        qunsetenv("TAGSMITH_ANSI_CODEPAGE");
        ToolTest::TearDown();
    }

    T_frmCommandTest* Open() { return window = Show<T_frmCommandTest>("T_frmCommandTest"); }

    // A text page that asks the printer for its version, read back when read is true.
    void AskVersion(bool read)
    {
        window->rdoChar->setChecked(true);
        window->chkSendAndRead->setChecked(read);
        window->CurrentPage()->setPlainText(QStringLiteral("ZZZGETVERSION\n"));
    }
    // Presses Send and waits for the exchange to report back.
    void Send()
    {
        window->btnSend->click();
        ASSERT_TRUE(WaitFor([&] { return !window->ExchangeBusy(); }));
    }
    // Closes the window, which ends the printer's connection, and answers what it received.
    Bytes ReceivedAfterClose()
    {
        window->close();
        return ReceivedBytes();
    }
    QStringList ReceiveArea() const
    {
        const QString text = window->txtReadData->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }

    T_frmCommandTest* window = nullptr;
};

struct SendCase {
    const char* name;
    bool hexadecimal;
    QString page;
    std::string bytes;
};

TEST_F(CommandTestWindow, EachViewSendsThePageByteForByte)
{
    qputenv("TAGSMITH_ANSI_CODEPAGE", "936");
    const SendCase cases[] = {
        {"hex_with_prefix_and_commas", true, QStringLiteral("0x1B,0x40"), "\x1B\x40"},
        {"hex_over_two_lines", true, QStringLiteral("1b 40\n0a"), "\x1B\x40\x0A"},
        {"hex_three_digits", true, QStringLiteral("1FF"), "\xFF"},
        {"text_with_line_break", false, QStringLiteral("AB\nC"), "AB\r\nC"},
        {"text_double_byte", false, QStringLiteral("\u4E2D1"),
         "\xD6\xD0"
         "1"},
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartPrinter({});
        ASSERT_TRUE(Open());
        (c.hexadecimal ? window->rdoHex : window->rdoChar)->setChecked(true);
        window->CurrentPage()->setPlainText(c.page);
        Send();
        EXPECT_TRUE(window->PortOpen());  // kept for the next send
        EXPECT_TRUE(window->lblSendTip->isVisibleTo(window));
        EXPECT_EQ(ReceivedAfterClose(), B(c.bytes));
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(EscBinding().Close(), PortNotOpen);
    }
}

TEST_F(CommandTestWindow, AMalformedPieceIsReportedAndZerosAreSent)
{
    ASSERT_TRUE(Open());
    window->CurrentPage()->setPlainText(QStringLiteral("1B ZZ 40"));
    Send();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("Command Error!1|ZZ"));
    EXPECT_EQ(ui.messages[0].caption, SharedText(QStringLiteral("_MSG_Title_Error")));
    EXPECT_EQ(ReceivedAfterClose(), B(std::string("\x1B\x00\x00", 3)));
}

TEST_F(CommandTestWindow, SendAndReadShowsTheReplyUpToTheReadLength)
{
    ASSERT_TRUE(Open());
    AskVersion(true);
    Send();
    window->txtReadLen->setText(QStringLiteral("2"));
    Send();
    EXPECT_EQ(ReceiveArea(), (QStringList{QStringLiteral("01 02 03 "), QStringLiteral("01 02 ")}));
    EXPECT_EQ(window->txtReadLen->text(), QStringLiteral("2"));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ReceivedAfterClose(), B("ZZZGETVERSION\r\nZZZGETVERSION\r\n"));
}

TEST_F(CommandTestWindow, SendAndReadWithoutAnAnswerShowsTheReadError)
{
    ASSERT_TRUE(Open());
    window->chkSendAndRead->setChecked(true);
    window->CurrentPage()->setPlainText(QStringLiteral("1B 40"));
    Send();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, SharedText(QStringLiteral("_Err_ReadData")));
    EXPECT_TRUE(ReceiveArea().isEmpty());
    // Still usable.
    window->CurrentPage()->setPlainText(QStringLiteral("41"));
    Send();
    EXPECT_EQ(ReceivedAfterClose(), B("\x1B\x40\x41"));
}

TEST_F(CommandTestWindow, RepeatingCountsEverySendUntilStopped)
{
    ASSERT_TRUE(Open());
    AskVersion(true);
    window->chkRecycle->setChecked(true);
    EXPECT_TRUE(window->txtSleepTime->isEnabled());
    window->txtSleepTime->setText(QStringLiteral("50"));
    window->btnSend->click();
    EXPECT_TRUE(window->Repeating());
    EXPECT_EQ(window->btnSend->text(), Lang("FormCommandTest_btnSend2"));
    EXPECT_FALSE(window->txtSleepTime->isEnabled());
    EXPECT_EQ(window->timSend->interval(), 100);  // 50 is below the shortest interval
    EXPECT_EQ(window->txtSleepTime->text(), QStringLiteral("100"));
    window->timSend->setInterval(5);  // the test does not wait for whole intervals
    ASSERT_TRUE(WaitFor([&] { return window->RepeatCount() >= 3; }));

    window->btnSend->click();
    EXPECT_FALSE(window->Repeating());
    EXPECT_FALSE(window->timSend->isActive());
    EXPECT_EQ(window->btnSend->text(), Lang("FormCommandTest_btnSend1"));
    EXPECT_TRUE(window->txtSleepTime->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !window->ExchangeBusy() && !window->PortOpen(); }));
    EXPECT_EQ(EscBinding().Close(), PortNotOpen);

    const int count = window->RepeatCount();
    EXPECT_EQ(window->lblRecycleTimes->text(), QString::number(count) + u' ' + Lang("FormCommandTest_lblRecycleTimes"));
    EXPECT_EQ(ReceiveArea(), QStringList(count, QStringLiteral("01 02 03 ")));
    std::string expected;
    for (int i = 0; i < count; ++i) expected += "ZZZGETVERSION\r\n";
    EXPECT_EQ(ReceivedBytes(), B(expected));
    EXPECT_TRUE(ui.messages.empty());

    // The counter goes on in the next run of the same showing.
    window->btnSend->click();
    window->timSend->setInterval(5);
    ASSERT_TRUE(WaitFor([&] { return window->RepeatCount() > count; }));
    window->btnSend->click();
}

TEST_F(CommandTestWindow, TheWindowKeepsRunningWhileThePrinterIsSlow)
{
    virtualprinter::Faults slow;
    slow.delayMs = 400;
    printer->setFaults(slow);
    ASSERT_TRUE(Open());
    AskVersion(true);
    bool windowRan = false;
    window->btnSend->click();
    QTimer::singleShot(0, window, [&] { windowRan = true; });
    ASSERT_TRUE(WaitFor([&] { return windowRan; }));
    EXPECT_TRUE(window->ExchangeBusy());
    // One exchange at a time: another press while it runs starts nothing.
    window->btnSend->click();
    window->btnReadData->click();
    ASSERT_TRUE(WaitFor([&] { return !window->ExchangeBusy(); }));
    window->close();
    EXPECT_EQ(ReceivedBytes(), B("ZZZGETVERSION\r\n"));
}

TEST_F(CommandTestWindow, ReadOnlyReadsWhatWaitsAndClosesThePort)
{
    ASSERT_TRUE(Open());
    AskVersion(false);
    Send();
    window->btnReadData->click();
    ASSERT_TRUE(WaitFor([&] { return !window->ExchangeBusy(); }));
    EXPECT_EQ(ReceiveArea(), QStringList{QStringLiteral("01 02 03 ")});
    EXPECT_FALSE(window->PortOpen());
    EXPECT_EQ(EscBinding().Close(), PortNotOpen);
}

TEST_F(CommandTestWindow, AnEmptyPageSendsNothingAndOpensNoPort)
{
    ASSERT_TRUE(Open());
    window->btnSend->click();
    window->rdoChar->setChecked(true);
    window->btnSend->click();
    EXPECT_FALSE(window->ExchangeBusy());
    EXPECT_FALSE(window->PortOpen());
    EXPECT_TRUE(Received().empty());
}

TEST_F(CommandTestWindow, OpenFailureShowsTheCodeAndTheWindowStaysUsable)
{
    ASSERT_TRUE(Open());
    const QString port = CurPortString;
    CurPortString = QStringLiteral("MEM,no-such-printer");
    window->CurrentPage()->setPlainText(QStringLiteral("41"));
    window->btnSend->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(SharedText(QStringLiteral("_Err_OpenPort")) + u':'));
    EXPECT_FALSE(window->PortOpen());
    window->btnReadData->click();
    EXPECT_EQ(ui.messages.size(), 2u);
    CurPortString = port;
    Send();
    EXPECT_EQ(ReceivedAfterClose(), B("\x41"));
}

TEST_F(CommandTestWindow, SwitchingTheViewConvertsEveryPageThroughTheAnsiCodePage)
{
    qputenv("TAGSMITH_ANSI_CODEPAGE", "936");
    ASSERT_TRUE(Open());
    EXPECT_TRUE(window->rdoHex->isChecked());
    window->RE[0]->setPlainText(QStringLiteral("41 42 D6 D0"));
    window->RE[3]->setPlainText(QStringLiteral("0D 0A"));
    window->rdoChar->setChecked(true);
    EXPECT_EQ(window->RE[0]->toPlainText(), QStringLiteral("AB\u4E2D"));
    EXPECT_EQ(window->RE[3]->toPlainText(), QStringLiteral("\n"));
    EXPECT_TRUE(window->RE[1]->toPlainText().isEmpty());
    window->rdoHex->setChecked(true);
    EXPECT_EQ(window->RE[0]->toPlainText(), QStringLiteral("41 42 D6 D0 "));
    EXPECT_EQ(window->RE[3]->toPlainText(), QStringLiteral("0D 0A "));
}

TEST_F(CommandTestWindow, HexadecimalPagesTakeOnlyHexadecimalCommandsHoweverTheyComeIn)
{
    ASSERT_TRUE(Open());
    CommandPageEdit* page = window->CurrentPage();
    Type(page, QStringLiteral("1g B;"));
    EXPECT_EQ(page->toPlainText(), QStringLiteral("1 B"));
    page->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("0x1B, zz0x40\n0a!"));
    window->N2Click();
    EXPECT_EQ(page->toPlainText(), QStringLiteral("0x1B, 0x40\n0a"));
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("\u4E2D2F"));
    QApplication::sendEvent(page, &composed);
    EXPECT_EQ(page->toPlainText(), QStringLiteral("0x1B, 0x40\n0a2F"));
    // Copy puts the page's own text on the clipboard.
    page->selectAll();
    window->N1Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("0x1B, 0x40\n0a2F"));
    // Text pages take everything.
    window->rdoChar->setChecked(true);
    window->CurrentPage()->clear();
    Type(window->CurrentPage(), QStringLiteral("g;"));
    QGuiApplication::clipboard()->setText(QStringLiteral("zz!"));
    window->N2Click();
    EXPECT_EQ(window->CurrentPage()->toPlainText(), QStringLiteral("g;zz!"));
}

TEST_F(CommandTestWindow, NumberEditsTakeDigitsAndAreCorrectedWhenLeft)
{
    ASSERT_TRUE(Open());
    window->chkRecycle->setChecked(true);
    struct EditCase {
        QLineEdit* edit;
        const char* typed;
        const char* corrected;
    };
    const EditCase cases[] = {
        {window->txtReadLen, "9x99", "256"},
        {window->txtReadLen, "0", "1"},
        {window->txtReadLen, "", "1"},
        {window->txtSleepTime, "5a0", "100"},
        {window->txtSleepTime, "1234567", "123456"},
    };
    for (const EditCase& c : cases) {
        c.edit->setFocus();
        Retype(c.edit, QString::fromLatin1(c.typed));
        Leave(c.edit);
        EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.corrected)) << c.typed;
    }
    // Enter only corrects; it never sends.
    window->CurrentPage()->setPlainText(QStringLiteral("41"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(window->txtReadLen, &enter);
    Settle();
    EXPECT_FALSE(window->PortOpen());
    EXPECT_TRUE(Received().empty());
}

TEST_F(CommandTestWindow, LoadingAFileFillsTheCurrentPageInItsView)
{
    QTemporaryDir folder;
    const QString path = WriteFile(folder, "job.txt", "CLS\r\nPRINT 1\r\n");
    ASSERT_TRUE(Open());
    ui.fileDialogAnswers = {path, path};
    window->btnLoadFile->click();
    EXPECT_EQ(window->txtLoadFileName->text(), path);
    EXPECT_EQ(window->CurrentPage()->toPlainText(), QStringLiteral("43 4C 53 0D 0A 50 52 49 4E 54 20 31 0D 0A "));
    window->rdoChar->setChecked(true);
    window->CurrentPage()->clear();
    window->btnLoadFile->click();
    EXPECT_EQ(window->CurrentPage()->toPlainText(), QStringLiteral("CLS\nPRINT 1\n"));
    ui.fileDialogAnswers = {folder.filePath(QStringLiteral("gone.txt"))};
    window->btnLoadFile->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_FALSE(ui.messages[0].text.isEmpty());
}

TEST_F(CommandTestWindow, ClearingAPageOrAllPagesAlsoClearsTheReceiveArea)
{
    ASSERT_TRUE(Open());
    for (CommandPageEdit* page : window->RE) page->setPlainText(QStringLiteral("41"));
    window->txtReadData->setPlainText(QStringLiteral("01 "));
    window->tabCommandPages->setCurrentIndex(2);
    window->btnClearCurTab->click();
    EXPECT_TRUE(window->RE[2]->toPlainText().isEmpty());
    EXPECT_EQ(window->RE[1]->toPlainText(), QStringLiteral("41"));
    EXPECT_TRUE(window->txtReadData->toPlainText().isEmpty());
    window->txtReadData->setPlainText(QStringLiteral("01 "));
    window->btnClearAllTab->click();
    for (CommandPageEdit* page : window->RE) EXPECT_TRUE(page->toPlainText().isEmpty());
    EXPECT_TRUE(window->txtReadData->toPlainText().isEmpty());
}

}  // namespace
}  // namespace toolstest
