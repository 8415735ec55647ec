// The command test: the hexadecimal parser, the view conversions, the corrections and file
// loading as units; the window sending, repeating and reading against a virtual printer.
#include <QElapsedTimer>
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
#include "StepWorker.h"
#include "tools_fixture.h"
#include "IniTexts.h"

namespace toolstest {
namespace {

// ---- units ----

// A file of those bytes in folder.
QString WriteFile(const QTemporaryDir& folder, const char* name, const QByteArray& bytes)
{
    // The name is taken as Latin-1, so plain ASCII names are what the callers pass.
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    // This has to be EXPECT: GoogleTest's fatal assertions return without a value, which does not
    // compile in a function that returns a QString.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The QFile closes in its destructor on return, which flushes the bytes, so the caller can
    // open the path at once.
    file.write(bytes);
    return path;
}

// One hexadecimal page and what the parser must make of it. A faulty row expects empty bytes, even
// when sound pieces come before the fault.
struct HexCase {
    const char* page;
    std::string bytes;
    HexCommand::Fault fault;
    // Counts pieces from zero, not characters: in "1B 4 40" the faulty "4" is piece 1 although it
    // stands at character 3. It is -1 when there is no fault.
    int errorPosition;
    const char* errorPiece;
};

TEST(HexCommandParser, SeparatedPiecesBecomeBytesAndAFaultyPieceLeavesNothing)
{
    using Fault = HexCommand::Fault;
    // Empty pieces between separators are skipped, so "1B,,40" gives two bytes. A character that
    // is neither a digit nor a separator stays part of its piece, which is why "1B;40" is reported
    // whole at position 0.
    const HexCase cases[] = {
        {"0x1B,0x40", "\x1B\x40", Fault::None, -1, ""},
        {"1b 40\r\n0a", "\x1B\x40\x0A", Fault::None, -1, ""},
        // A line copied from a spreadsheet or a hex dump: tabs, dashes and colons separate too.
        {"1B\t40", "\x1B\x40", Fault::None, -1, ""},
        {"1B-40:0a\t\t0D", "\x1B\x40\x0A\x0D", Fault::None, -1, ""},
        {"  1B   40  ", "\x1B\x40", Fault::None, -1, ""},
        {"1B,,40", "\x1B\x40", Fault::None, -1, ""},
        // Two digits per byte, in the order written.
        {"1B40 0x0D0A", "\x1B\x40\x0D\x0A", Fault::None, -1, ""},
        {"", "", Fault::None, -1, ""},
        {"1B ZZ 40", "", Fault::NotHexadecimal, 1, "ZZ"},
        {"G1", "", Fault::NotHexadecimal, 0, "G1"},
        // Only the lower-case "0x" is a prefix, and only in front.
        {"0X1B 40", "", Fault::NotHexadecimal, 0, "0X1B"},
        {"1B 10x2", "", Fault::NotHexadecimal, 1, "10x2"},
        {"1B 0x", "", Fault::NotHexadecimal, 1, "0x"},
        {"1B4", "", Fault::OddLength, 0, "1B4"},
        {"1FF", "", Fault::OddLength, 0, "1FF"},
        {"1B 4 40", "", Fault::OddLength, 1, "4"},
        {"1B;40", "", Fault::NotHexadecimal, 0, "1B;40"},
    };
    for (const HexCase& c : cases) {
        const HexCommand parsed = ParseHexCommand(QString::fromLatin1(c.page));
        EXPECT_EQ(parsed.bytes, Q(c.bytes)) << c.page;
        EXPECT_EQ(parsed.fault, c.fault) << c.page;
        EXPECT_EQ(parsed.ok(), c.fault == Fault::None) << c.page;
        EXPECT_EQ(parsed.errorPosition, c.errorPosition) << c.page;
        EXPECT_EQ(parsed.errorPiece, QString::fromLatin1(c.errorPiece)) << c.page;
    }
    // The table goes through fromLatin1 and cannot hold a character beyond Latin-1, so a wide one
    // is checked here on its own.
    const HexCommand wide = ParseHexCommand(QStringLiteral("1B \u4E2D"));
    EXPECT_EQ(wide.fault, Fault::NotHexadecimal);
    EXPECT_EQ(wide.errorPiece, QStringLiteral("\u4E2D"));
}

// The same bytes may appear with two code pages, as the code page alone decides how many
// characters they make.
struct ViewCase {
    std::string bytes;
    int codePage;
    QString text;
};

TEST(CommandViews, BytesToTextKeepsDoubleByteCharacters)
{
    // D6 D0 is one double-byte character in code page 936 but two separate letters in 1252.
    // Carriage return and line feed pass through unchanged at this level; only the edit control
    // turns them into a single line break.
    const ViewCase cases[] = {
        {"AB\xD6\xD0", 936, QStringLiteral("AB\u4E2D")},
        {"AB\xD6\xD0", 1252, QStringLiteral("AB\u00D6\u00D0")},
        {"\r\nA", 936, QStringLiteral("\r\nA")},
        {"", 936, QString()},
    };
    for (const ViewCase& c : cases)
        EXPECT_EQ(BytesToCommandText(Q(c.bytes), c.codePage), c.text) << c.bytes << " " << c.codePage;
}

// Text goes to hexadecimal, through the parser and back to text, so a fault in any of the three
// functions shows up as a difference. The codes cover a double-byte page, a single-byte page and a
// second double-byte page.
TEST(CommandViews, TextToHexadecimalAndBackGivesTheSameBytes)
{
    const std::pair<QString, int> texts[] = {
        {QStringLiteral("AB\u4E2D\r\nC"), 936}, {QStringLiteral("caf\u00E9"), 1252}, {QStringLiteral("\u65E5\u672C"), 932}};
    for (const auto& [text, codePage] : texts) {
        const QString hex = CommandTextToHex(text, codePage);
        // The hexadecimal text ends in a space, which the parser must take as a separator and not
        // as the start of an empty piece.
        const HexCommand parsed = ParseHexCommand(hex);
        ASSERT_TRUE(parsed.ok()) << hex.toStdString();
        EXPECT_EQ(BytesToCommandText(parsed.bytes, codePage), text) << hex.toStdString();
    }
    // The round trip alone would not notice a changed layout, so the exact form is pinned once:
    // upper-case digits and a space after each byte, the last one included.
    EXPECT_EQ(CommandTextToHex(QStringLiteral("AB\u4E2D"), 936), QStringLiteral("41 42 D6 D0 "));
}

// A row with an empty badEscape is a sound text; otherwise badEscape holds the escape as written
// and bytes is expected empty.
struct EscapeCase {
    QString written;
    int codePage;
    std::string bytes;  // when the escapes are sound
    const char* badEscape;
};

TEST(CommandEscapes, EscapedBytesGoOutAsWrittenAndABadEscapeIsAnError)
{
    // A bad escape is reported with at most two characters after the x: "A\x4G1" names "\x4G" and
    // leaves out the 1. Unknown escapes and a lone backslash at the end are not errors and stay as
    // written. The row with a zero byte gives the string its length, since a plain literal would
    // end at the zero.
    const EscapeCase cases[] = {
        {QStringLiteral("ZZZGETVERSION\\r\\n"), 1252, "ZZZGETVERSION\r\n", ""},
        {QStringLiteral("a\\tb\\\\n"), 1252, "a\tb\\n", ""},
        {QStringLiteral("\\x1b\\x40"), 1252, "\x1B\x40", ""},
        // An escaped byte is that byte in every code page, not a character converted into it.
        {QStringLiteral("A\\xD6\\xD0"), 936, "A\xD6\xD0", ""},
        {QStringLiteral("\u4E2D\\x00"), 936, std::string("\xD6\xD0\x00", 3), ""},
        {QStringLiteral("\\q\\"), 1252, "\\q\\", ""},
        {QStringLiteral("A\\xZZ"), 1252, "", "\\xZZ"},
        {QStringLiteral("A\\x4G1"), 1252, "", "\\x4G"},
        {QStringLiteral("A\\x4"), 1252, "", "\\x4"},
        {QStringLiteral("\\x"), 1252, "", "\\x"},
    };
    for (const EscapeCase& c : cases) {
        // Starts with old content to show that the call replaces it: a bad escape must leave the
        // bytes empty, not "stale" and not the "A" in front of the escape.
        QByteArray bytes("stale");
        QString badEscape;
        const bool sound = EscapedCommandBytes(c.written, c.codePage, bytes, badEscape);
        EXPECT_EQ(sound, QString::fromLatin1(c.badEscape).isEmpty()) << c.written.toStdString();
        EXPECT_EQ(badEscape, QString::fromLatin1(c.badEscape)) << c.written.toStdString();
        EXPECT_EQ(bytes, Q(c.bytes)) << c.written.toStdString();
    }
}

TEST(CommandCorrections, ReadLengthOneTo256AndIntervalAtLeast100)
{
    // Values outside 1 to 256 move to the nearer end, so 257 becomes 256 and 0 becomes 1. An empty
    // text counts as too small and gives 1.
    const std::pair<const char*, int> readLengths[] = {{"999", 256}, {"257", 256}, {"256", 256}, {"0", 1}, {"", 1}, {"1", 1}, {"12", 12}};
    for (const auto& [text, corrected] : readLengths) EXPECT_EQ(CorrectedReadLength(QString::fromLatin1(text)), corrected) << text;
    // There is only a lower limit here: 999999 stays as it is, and an empty text gives the 100
    // that 0 gives.
    const std::pair<const char*, int> intervals[] = {{"50", 100}, {"", 100}, {"0", 100}, {"100", 100}, {"999999", 999999}};
    for (const auto& [text, corrected] : intervals) EXPECT_EQ(CorrectedSendInterval(QString::fromLatin1(text)), corrected) << text;
}

TEST(CommandFiles, HexadecimalViewGetsTheBytesTextViewTheLines)
{
    QTemporaryDir folder;
    // The line ends are mixed on purpose: two are carriage return and line feed, the last is a
    // line feed alone, so the two views must give different results.
    const QString path = WriteFile(folder, "command.txt", "SIZE 30 mm\r\n\r\nCLS\n");
    QString text, error;
    ASSERT_TRUE(LoadCommandFile(path, true, 1252, text, error));
    // The last line end stays the single byte 0A, as the hexadecimal view shows the file byte for
    // byte.
    EXPECT_EQ(text, QStringLiteral("53 49 5A 45 20 33 30 20 6D 6D 0D 0A 0D 0A 43 4C 53 0A "));
    ASSERT_TRUE(LoadCommandFile(path, false, 1252, text, error));
    // Here the lone line feed after CLS comes back as carriage return and line feed, and the empty
    // line in the middle is kept.
    EXPECT_EQ(text, QStringLiteral("SIZE 30 mm\r\n\r\nCLS\r\n"));
    // Loading reports a missing file by returning false and filling error, which the window can
    // then show.
    EXPECT_FALSE(LoadCommandFile(folder.filePath(QStringLiteral("missing.txt")), false, 1252, text, error));
    EXPECT_FALSE(error.isEmpty());
}

// ---- the window ----

class CommandTestWindow : public ToolTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first; the printer that answers in the ESC language is then
        // started on top of it.
        ToolTest::SetUp();
        StartPrinterOfLanguage("ESC");
    }
    void TearDown() override
    {
        // Some tests set this variable for the whole process. Without the reset the next test
        // would convert text with a code page it did not choose.
        qunsetenv("TAGSMITH_ANSI_CODEPAGE");
        ToolTest::TearDown();
    }

    // Also replaces the window the other helpers work on, so a test may open one after another.
    // Callers assert the result before they use the pointer.
    T_frmCommandTest* Open() { return window = Show<T_frmCommandTest>("T_frmCommandTest"); }

    // A text page that asks the printer for its version, read back when read is true.
    void AskVersion(bool read)
    {
        // The view is switched before the text is set: switching converts what the pages hold, and
        // this text is no hexadecimal command, so the other order would bring up a message.
        window->rdoChar->setChecked(true);
        window->chkSendAndRead->setChecked(read);
        // The line break goes to the printer as carriage return and line feed, so the tests expect
        // "ZZZGETVERSION\r\n".
        window->CurrentPage()->setPlainText(QStringLiteral("ZZZGETVERSION\n"));
    }
    // Presses Send and waits for the exchange to report back.
    void Send()
    {
        window->btnSend->click();
        // A fatal assertion in a helper leaves only the helper. On a timeout the failure is
        // recorded, but the calling test goes on with its next line.
        ASSERT_TRUE(WaitFor([&] { return !window->ExchangeBusy(); }));
    }
    // Closes the window, which ends the printer's connection, and answers what it received.
    Bytes ReceivedAfterClose()
    {
        // The close comes before the reading, so that bytes still on their way when the page was
        // sent are counted as well.
        window->close();
        return ReceivedBytes();
    }
    // The receive area as one entry per line. An empty area gives an empty list, because splitting
    // an empty string would give a list with one empty entry.
    QStringList ReceiveArea() const
    {
        const QString text = window->txtReadData->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }

    T_frmCommandTest* window = nullptr;
};

// A page, the view it is typed in, and the exact bytes the printer must receive for it.
struct SendCase {
    const char* name;
    bool hexadecimal;
    QString page;
    std::string bytes;
};

TEST_F(CommandTestWindow, EachViewSendsThePageByteForByte)
{
    // Set before the window opens. With 936 the double-byte row must go out as D6 D0.
    qputenv("TAGSMITH_ANSI_CODEPAGE", "936");
    // The last literal is written in two parts because a hexadecimal escape takes in every digit
    // that follows: "\xD01" would be read as one escape and not as D0 followed by the character 1.
    const SendCase cases[] = {
        {"hex_with_prefix_and_commas", true, QStringLiteral("0x1B,0x40"), "\x1B\x40"},
        {"hex_over_two_lines", true, QStringLiteral("1b 40\n0a"), "\x1B\x40\x0A"},
        {"hex_tab_separated", true, QStringLiteral("1B\t40"), "\x1B\x40"},
        {"hex_dump_punctuation", true, QStringLiteral("1B-40:0D0A"), "\x1B\x40\x0D\x0A"},
        {"text_with_line_break", false, QStringLiteral("AB\nC"), "AB\r\nC"},
        {"text_double_byte", false, QStringLiteral("\u4E2D1"),
         "\xD6\xD0"
         "1"},
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new printer and a new window, so the received bytes belong to this case
        // alone.
        StartPrinter({});
        ASSERT_TRUE(Open());
        (c.hexadecimal ? window->rdoHex : window->rdoChar)->setChecked(true);
        window->CurrentPage()->setPlainText(c.page);
        Send();
        EXPECT_TRUE(window->PortOpen());  // kept for the next send
        EXPECT_TRUE(window->lblSendTip->isVisibleTo(window));
        EXPECT_EQ(ReceivedAfterClose(), B(c.bytes));
        EXPECT_TRUE(ui.messages.empty());
        // The binding answers PortNotOpen, which shows that closing the window has already closed
        // the port the send had left open.
        EXPECT_EQ(EscBinding().Close(), PortNotOpen);
    }
}

TEST_F(CommandTestWindow, AFaultyPieceIsNamedAndNothingIsSent)
{
    // The message counts pieces from one while the parser counts from zero: "ZZ" in "1B ZZ 40" is
    // errorPosition 1 and is named as piece 2.
    const struct {
        const char* page;
        const char* message;
    } cases[] = {
        {"1B ZZ 40", "Piece 2, \"ZZ\", is not hexadecimal"},
        {"1B4", "Piece 1, \"1B4\", has an odd number of digits"},
        {"1B 40 4", "Piece 3, \"4\", has an odd number of digits"},
    };
    ASSERT_TRUE(Open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        ui.messages.clear();
        window->CurrentPage()->setPlainText(QString::fromLatin1(c.page));
        // A plain click without waiting: the page is refused before an exchange starts, so the
        // message is there when the click returns.
        window->btnSend->click();
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_TRUE(ui.messages[0].text.startsWith(QString::fromLatin1(c.message))) << ui.messages[0].text.toStdString();
        EXPECT_TRUE(ui.messages[0].text.endsWith(Lang("_Err_NothingSent")));
        EXPECT_EQ(ui.messages[0].caption, SharedText(QStringLiteral("_MSG_Title_Error")));
        EXPECT_FALSE(window->ExchangeBusy());
        EXPECT_FALSE(window->PortOpen());
    }
    // Nor does repeated sending start with one.
    window->chkRecycle->setChecked(true);
    // The page still holds "1B 40 4" from the last case, so the fault must also keep the repeat
    // timer from starting.
    window->btnSend->click();
    EXPECT_FALSE(window->Repeating());
    // Gives anything started by mistake the time to reach the printer before its record is found
    // empty.
    Settle();
    EXPECT_TRUE(Received().empty());
}

TEST_F(CommandTestWindow, APastedTabSeparatedHexLineSendsItsBytes)
{
    ASSERT_TRUE(Open());
    // Cells copied from a spreadsheet arrive like this, with tabs between them and a line break at
    // the end.
    QGuiApplication::clipboard()->setText(QStringLiteral("1B\t40\t0D\t0A\n"));
    window->CurrentPage()->setFocus();
    window->N2Click();
    // The page keeps the pasted text exactly, tabs included; they are treated as separators only
    // when the page is parsed for sending.
    EXPECT_EQ(window->CurrentPage()->toPlainText(), QStringLiteral("1B\t40\t0D\t0A\n"));
    Send();
    EXPECT_TRUE(ui.messages.empty());
    // The 0D 0A comes from the two written pieces. The line break at the end of a hexadecimal page
    // is a separator and adds no bytes of its own.
    EXPECT_EQ(ReceivedAfterClose(), B("\x1B\x40\r\n"));
}

TEST_F(CommandTestWindow, SendAndReadShowsTheReplyUpToTheReadLength)
{
    ASSERT_TRUE(Open());
    AskVersion(true);
    Send();
    // The first exchange ran with the read length the window opened with, which was enough for all
    // three bytes of the reply; the second may take only two.
    window->txtReadLen->setText(QStringLiteral("2"));
    Send();
    // Each exchange adds its own line, in hexadecimal with a space after each byte, and the
    // earlier line stays.
    EXPECT_EQ(ReceiveArea(), (QStringList{QStringLiteral("01 02 03 "), QStringLiteral("01 02 ")}));
    EXPECT_EQ(window->txtReadLen->text(), QStringLiteral("2"));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ReceivedAfterClose(), B("ZZZGETVERSION\r\nZZZGETVERSION\r\n"));
}

TEST_F(CommandTestWindow, SendAndReadWithoutAnAnswerShowsTheReadError)
{
    ASSERT_TRUE(Open());
    window->chkSendAndRead->setChecked(true);
    // The virtual printer does not answer this command, so the read after the send has to fail.
    window->CurrentPage()->setPlainText(QStringLiteral("1B 40"));
    Send();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, SharedText(QStringLiteral("_Err_ReadData")));
    EXPECT_TRUE(ReceiveArea().isEmpty());
    // Still usable.
    window->CurrentPage()->setPlainText(QStringLiteral("41"));
    Send();
    // The failed read does not undo the send: 1B 40 reached the printer in the first exchange and
    // 41 follows in the second.
    EXPECT_EQ(ReceivedAfterClose(), B("\x1B\x40\x41"));
}

TEST_F(CommandTestWindow, RepeatingCountsEverySendUntilStopped)
{
    ASSERT_TRUE(Open());
    AskVersion(true);
    window->chkRecycle->setChecked(true);
    // The interval can be edited only while repeating is chosen and no run is going on; the checks
    // further down follow it through start and stop.
    EXPECT_TRUE(window->txtSleepTime->isEnabled());
    window->txtSleepTime->setText(QStringLiteral("50"));
    window->btnSend->click();
    EXPECT_TRUE(window->Repeating());
    EXPECT_EQ(window->btnSend->text(), Lang("FormCommandTest_btnSend2"));
    EXPECT_FALSE(window->txtSleepTime->isEnabled());
    EXPECT_EQ(window->timSend->interval(), 100);  // 50 is below the shortest interval
    EXPECT_EQ(window->txtSleepTime->text(), QStringLiteral("100"));
    // Set after the start, because starting writes the corrected interval into the timer and would
    // overwrite an earlier value.
    window->timSend->setInterval(5);  // the test does not wait for whole intervals
    ASSERT_TRUE(WaitFor([&] { return window->RepeatCount() >= 3; }));

    window->btnSend->click();
    EXPECT_FALSE(window->Repeating());
    EXPECT_FALSE(window->timSend->isActive());
    EXPECT_EQ(window->btnSend->text(), Lang("FormCommandTest_btnSend1"));
    EXPECT_TRUE(window->txtSleepTime->isEnabled());
    // Stopping ends the timer at once, but an exchange already under way still has to finish, and
    // the port is closed after it. Comparing earlier would race with the worker.
    ASSERT_TRUE(WaitFor([&] { return !window->ExchangeBusy() && !window->PortOpen(); }));
    EXPECT_EQ(EscBinding().Close(), PortNotOpen);

    // Taken only after the last exchange has ended, so that the label, the replies and the
    // received bytes are all compared with one final number.
    const int count = window->RepeatCount();
    EXPECT_EQ(window->lblRecycleTimes->text(), QString::number(count) + u' ' + Lang("FormCommandTest_lblRecycleTimes"));
    // Every counted send must have left exactly one reply line, so a lost or doubled reply changes
    // the length of the list.
    EXPECT_EQ(ReceiveArea(), QStringList(count, QStringLiteral("01 02 03 ")));
    std::string expected;
    for (int i = 0; i < count; ++i) expected += "ZZZGETVERSION\r\n";
    EXPECT_EQ(ReceivedBytes(), B(expected));
    EXPECT_TRUE(ui.messages.empty());

    // The counter goes on in the next run of the same showing.
    window->btnSend->click();
    // The new start has set the interval from the edit again, so it is shortened once more.
    window->timSend->setInterval(5);
    ASSERT_TRUE(WaitFor([&] { return window->RepeatCount() > count; }));
    // Without this press the run would still be going when the fixture is torn down.
    window->btnSend->click();
}

TEST_F(CommandTestWindow, TheWindowKeepsRunningWhileThePrinterIsSlow)
{
    virtualprinter::Faults slow;
    // Long enough that the window's own events can be seen to run while the exchange is still
    // waiting for the printer.
    slow.delayMs = 400;
    printer->setFaults(slow);
    ASSERT_TRUE(Open());
    AskVersion(true);
    bool windowRan = false;
    window->btnSend->click();
    // Runs only when the window's event loop turns. If the exchange blocked that loop, the flag
    // could not be set until the exchange was over, and the busy check below would fail.
    QTimer::singleShot(0, window, [&] { windowRan = true; });
    ASSERT_TRUE(WaitFor([&] { return windowRan; }));
    EXPECT_TRUE(window->ExchangeBusy());
    // One exchange at a time: another press while it runs starts nothing.
    window->btnSend->click();
    window->btnReadData->click();
    ASSERT_TRUE(WaitFor([&] { return !window->ExchangeBusy(); }));
    // One command and not two: the presses made during the exchange were dropped, not kept for
    // later.
    EXPECT_EQ(ReceivedBytes(), B("ZZZGETVERSION\r\n"));

    // A close while the printer takes its time returns at once; the worker closes the port once
    // the exchange has ended.
    window->btnSend->click();
    ASSERT_TRUE(window->ExchangeBusy());
    QElapsedTimer clock;
    clock.start();
    window->close();
    // The limit is half the printer's delay of 400 ms, so a close that sat through the whole delay
    // would exceed it.
    EXPECT_LT(clock.elapsed(), 200);
    // The worker outlives the close, so the port may be checked only after the worker has
    // finished.
    ASSERT_TRUE(StepWorker::WaitForAll(5000));
    EXPECT_EQ(EscBinding().Close(), PortNotOpen);
}

TEST_F(CommandTestWindow, ReadOnlyReadsWhatWaitsAndClosesThePort)
{
    ASSERT_TRUE(Open());
    // Sends without reading, so the reply stays waiting at the port, which remains open for the
    // Read button.
    AskVersion(false);
    Send();
    window->btnReadData->click();
    ASSERT_TRUE(WaitFor([&] { return !window->ExchangeBusy(); }));
    EXPECT_EQ(ReceiveArea(), QStringList{QStringLiteral("01 02 03 ")});
    // Unlike a send, which keeps the port for the next one, a separate read closes it when it is
    // done.
    EXPECT_FALSE(window->PortOpen());
    EXPECT_EQ(EscBinding().Close(), PortNotOpen);
}

TEST_F(CommandTestWindow, AnEmptyPageSendsNothingAndOpensNoPort)
{
    ASSERT_TRUE(Open());
    // The window opens in the hexadecimal view, so this press tests an empty hexadecimal page and
    // the next one an empty text page.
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
    // The port string is shared by the whole program; it is kept here so that the same window can
    // reach the virtual printer again below.
    const QString port = CurPortString;
    CurPortString = QStringLiteral("MEM,no-such-printer");
    window->CurrentPage()->setPlainText(QStringLiteral("41"));
    // The open failure is reported before the click returns, so there is no exchange to wait for.
    window->btnSend->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(SharedText(QStringLiteral("_Err_OpenPort")) + u':'));
    EXPECT_FALSE(window->PortOpen());
    // Reading needs the port as well, so it fails in the same way and brings the second message.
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
    // Checking the other view converts all pages at once, not just the one in front.
    window->rdoChar->setChecked(true);
    EXPECT_EQ(window->RE[0]->toPlainText(), QStringLiteral("AB\u4E2D"));
    // 0D 0A becomes a single line break in the edit, whose plain text gives it as "\n" alone.
    EXPECT_EQ(window->RE[3]->toPlainText(), QStringLiteral("\n"));
    EXPECT_TRUE(window->RE[1]->toPlainText().isEmpty());
    window->rdoHex->setChecked(true);
    EXPECT_EQ(window->RE[0]->toPlainText(), QStringLiteral("41 42 D6 D0 "));
    // The single line break turns back into both bytes, so a carriage return and line feed pair
    // survives the way there and back. The space at the end comes from the conversion.
    EXPECT_EQ(window->RE[3]->toPlainText(), QStringLiteral("0D 0A "));
}

TEST_F(CommandTestWindow, HexadecimalPagesTakeOnlyHexadecimalCommandsHoweverTheyComeIn)
{
    ASSERT_TRUE(Open());
    CommandPageEdit* page = window->CurrentPage();
    // A typed key that has no place in a hexadecimal command is dropped.
    Type(page, QStringLiteral("1g B;\t-:"));
    // Only g and the semicolon are gone. Typing is filtered by character and not by piece, so "1
    // B" is accepted although neither piece is a whole byte yet.
    EXPECT_EQ(page->toPlainText(), QStringLiteral("1 B\t-:"));
    EXPECT_TRUE(ui.messages.empty());
    page->clear();
    // Pasted text comes in whole or not at all: dropping its odd characters could join pieces
    // into other bytes ("zz0x40" would become 0x40).
    QGuiApplication::clipboard()->setText(QStringLiteral("0x1B, zz0x40\n0a!"));
    window->N2Click();
    EXPECT_TRUE(page->toPlainText().isEmpty());
    ASSERT_EQ(ui.messages.size(), 1u);
    // The message names the first character that has no place in a hexadecimal command, here the z
    // and not the exclamation mark at the end.
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("\"z\""))) << ui.messages[0].text.toStdString();
    QGuiApplication::clipboard()->setText(QStringLiteral("0x1B, 0x40\n0a"));
    window->N2Click();
    EXPECT_EQ(page->toPlainText(), QStringLiteral("0x1B, 0x40\n0a"));
    // So does text from an input method.
    QInputMethodEvent refused;
    // The 2F in it would be allowed by itself, but the commit string is refused as a whole, just
    // like pasted text.
    refused.setCommitString(QStringLiteral("\u4E2D2F"));
    QApplication::sendEvent(page, &refused);
    EXPECT_EQ(page->toPlainText(), QStringLiteral("0x1B, 0x40\n0a"));
    EXPECT_EQ(ui.messages.size(), 2u);
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral(" 2F"));
    QApplication::sendEvent(page, &composed);
    EXPECT_EQ(page->toPlainText(), QStringLiteral("0x1B, 0x40\n0a 2F"));
    // Copy puts the page's own text on the clipboard.
    page->selectAll();
    window->N1Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("0x1B, 0x40\n0a 2F"));
    // Text pages take everything.
    page->clear();
    // The page was emptied first: its bytes 1B 40 0A 2F hold a lone line feed, which the text view
    // cannot give back, so the switch would have raised a third message.
    window->rdoChar->setChecked(true);
    Type(window->CurrentPage(), QStringLiteral("g;"));
    QGuiApplication::clipboard()->setText(QStringLiteral("zz!"));
    window->N2Click();
    EXPECT_EQ(window->CurrentPage()->toPlainText(), QStringLiteral("g;zz!"));
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST_F(CommandTestWindow, SwitchingToTextKeepsAPageThatIsNoSoundCommandAsTypedAndSaysSo)
{
    qputenv("TAGSMITH_ANSI_CODEPAGE", "1252");
    ASSERT_TRUE(Open());
    // The pages cover the outcomes of a switch: a piece that is not hexadecimal, a sound command,
    // one whose bytes would change in the text view, and an odd number of digits.
    window->RE[0]->setPlainText(QStringLiteral("41 ZZ 42"));
    window->RE[1]->setPlainText(QStringLiteral("41\t42"));
    // A line feed of its own would come back from the text view as carriage return and line feed.
    window->RE[2]->setPlainText(QStringLiteral("41 0A"));
    window->RE[3]->setPlainText(QStringLiteral("41 4"));
    window->rdoChar->setChecked(true);
    EXPECT_EQ(window->RE[0]->toPlainText(), QStringLiteral("41 ZZ 42"));
    EXPECT_EQ(window->RE[1]->toPlainText(), QStringLiteral("AB"));
    EXPECT_EQ(window->RE[2]->toPlainText(), QStringLiteral("41 0A"));
    EXPECT_EQ(window->RE[3]->toPlainText(), QStringLiteral("41 4"));
    // One message covers all the pages kept, with one line for each. The second page was converted
    // and has no line, which leaves pages 1, 3 and 4, counted from one.
    ASSERT_EQ(ui.messages.size(), 1u);
    const QStringList lines = ui.messages[0].text.split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Page 1 "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\"ZZ\""))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Page 3 "))) << lines[1].toStdString();
    // This page parses well, but 41 0A would come back as 41 0D 0A, so its line names the code
    // page of the conversion and not a piece.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("1252"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Page 4 "))) << lines[2].toStdString();
    // The page kept is text now: it goes out as it stands.
    Send();
    // The printer gets the eight characters as typed, spaces included, and not the bytes 41 and
    // 42.
    EXPECT_EQ(ReceivedAfterClose(), B("41 ZZ 42"));
}

TEST_F(CommandTestWindow, NumberEditsTakeDigitsAndAreCorrectedWhenLeft)
{
    ASSERT_TRUE(Open());
    // The interval edit is disabled until repeating is chosen and could not take the typed keys.
    window->chkRecycle->setChecked(true);
    struct EditCase {
        QLineEdit* edit;
        const char* typed;
        const char* corrected;
    };
    // Letters are dropped first and the number is corrected afterwards: "9x99" becomes 999 and
    // then 256, "5a0" becomes 50 and then 100. The interval takes six digits, so the 7 of
    // "1234567" is lost.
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
    // Return in a QDialog can press the default button, so the key is sent to the edit directly to
    // show that no send follows.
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
    // One answer for each press of the load button, used up in order.
    ui.fileDialogAnswers = {path, path};
    window->btnLoadFile->click();
    EXPECT_EQ(window->txtLoadFileName->text(), path);
    // The hexadecimal page shows every byte of the file, so both line ends appear as 0D 0A.
    EXPECT_EQ(window->CurrentPage()->toPlainText(), QStringLiteral("43 4C 53 0D 0A 50 52 49 4E 54 20 31 0D 0A "));
    window->rdoChar->setChecked(true);
    // Emptied after the switch, so the text found below can only come from the second load.
    window->CurrentPage()->clear();
    window->btnLoadFile->click();
    // The loaded text has carriage return and line feed, but the edit gives its line breaks back
    // as "\n".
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
    // The index counts from zero, so this is the third page; the second must keep its text when
    // the current one is cleared.
    window->tabCommandPages->setCurrentIndex(2);
    window->btnClearCurTab->click();
    EXPECT_TRUE(window->RE[2]->toPlainText().isEmpty());
    EXPECT_EQ(window->RE[1]->toPlainText(), QStringLiteral("41"));
    EXPECT_TRUE(window->txtReadData->toPlainText().isEmpty());
    // Filled again, because the first button has already emptied the area and the check after the
    // second would otherwise prove nothing.
    window->txtReadData->setPlainText(QStringLiteral("01 "));
    window->btnClearAllTab->click();
    for (CommandPageEdit* page : window->RE) EXPECT_TRUE(page->toPlainText().isEmpty());
    EXPECT_TRUE(window->txtReadData->toPlainText().isEmpty());
}

}  // namespace
}  // namespace toolstest
