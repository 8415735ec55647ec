// Test printing: the jobs of each language as units, and both windows printing on a virtual
// printer that records the jobs it receives.
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "FormPrintText.h"
#include "FormPrintText_Label.h"
#include "ScriptedLibrary.h"
#include "TestPrintJobs.h"
#include "TypedText.h"
#include "tools_fixture.h"
#include "IniTexts.h"

namespace toolstest {
namespace {

// ---- jobs ----

TEST(TestPrintJobs, LinesKeepEmptyOnesAndTakeBothLineEnds)
{
    // An empty text still gives one empty line, not an empty list, and a line end at the very end
    // adds an empty line after it: "A\r\n" gives "A" and "". A carriage return with no line feed
    // after it ends nothing and stays inside its line.
    const std::pair<const char*, QStringList> cases[] = {
        {"A\r\nB", {"A", "B"}},
        {"A\n\nB", {"A", "", "B"}},
        {"A\r\n", {"A", ""}},
        {"", {""}},
        {"A\rB", {"A\rB"}},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(TestPrintLines(QString::fromLatin1(text)), lines) << text;
}

TEST(TestPrintJobs, TsplTextCommandsFromTheTypesTemplate)
{
    // The flag picks the template: false gives font "0" with factors 1,1 and true gives font "9"
    // with 50,50. The two numbers after it are the x and y written into the command, and the text
    // goes between the quotes.
    EXPECT_EQ(TsplTextCommand(TsplTextTemplate(false), 10, 10, QStringLiteral("Hello")),
              QStringLiteral("TEXT 10,10,\"0\",0,1,1,\"Hello\"\r\n"));
    EXPECT_EQ(TsplTextCommand(TsplTextTemplate(true), 10, 64, QStringLiteral("Hello")),
              QStringLiteral("TEXT 10,64,\"9\",0,50,50,\"Hello\"\r\n"));
    // Text that looks like a placeholder is printed as typed.
    EXPECT_EQ(TsplTextCommand(TsplTextTemplate(false), 10, 10, QStringLiteral("{0}{1}")),
              QStringLiteral("TEXT 10,10,\"0\",0,1,1,\"{0}{1}\"\r\n"));
}

// Typed text goes into a job only when the printer would print it as typed: nothing that ends
// or escapes the line's field, nothing the code page lacks.
TEST(TestPrintJobs, TextThePrinterWouldNotPrintAsTypedIsFound)
{
    // The index counts UTF-16 units from 0 and marks the first character the job could not carry;
    // -1 means the whole text can go out.
    struct Case {
        int protocol;
        const char16_t* text;
        int codePage;
        int index;
    };
    // The forbidden characters depend on the language: the quote for TSPL, ^ and ~ for ZPL, quote
    // and backslash for EPL. CPCL and ESC have none among these rows, so there only the code page
    // decides. A line end is accepted, as the second row shows. When both kinds of problem occur,
    // the earlier one counts: in the row with U+00E9, U+4E2D and a quote, 1252 has U+00E9 at 0 but
    // lacks U+4E2D at 1, so the answer is 1 and not the quote's 2.
    const Case cases[] = {
        {ProtocolTspl, u"Say \"hi\"", 1252, 4},
        {ProtocolTspl, u"a^b~c\\d\nnext line", 1252, -1},
        {ProtocolZpl, u"a^FS", 1252, 1},
        {ProtocolZpl, u"x~JA", 1252, 1},
        {ProtocolZpl, u"\"quoted\"", 1252, -1},
        {ProtocolEpl, u"C:\\dir", 1252, 2},
        {ProtocolEpl, u"\"", 1252, 0},
        {ProtocolCpcl, u"\"q\" ^~\\", 1252, -1},
        {ProtocolEsc, u"\u4E2D", 1252, 0},
        {ProtocolEsc, u"\u4E2D\u00E9", 936, -1},
        {ProtocolTspl, u"\u00E9\u4E2D\"", 1252, 1},  // the first of either kind
        {ProtocolEsc, u"ab\U0001F600", 936, 2},
        {ProtocolEsc, u"?", 1252, -1},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // For a character outside the basic plane the index is that of its first surrogate: "ab"
        // takes units 0 and 1, so U+1F600 is found at 2.
        EXPECT_EQ(FirstUnprintableCharacter(c.protocol, text, c.codePage), c.index) << text.toStdString();
        // Both functions must agree on each row: the error text is empty exactly when no index was
        // found, so a caller may test either one.
        EXPECT_EQ(UnprintableTextError(c.protocol, text, c.codePage).isEmpty(), c.index < 0) << text.toStdString();
    }
    // The refusal names the character, even without the language file's words.
    EXPECT_TRUE(UnprintableTextError(ProtocolTspl, QStringLiteral("a\""), 1252).contains(QStringLiteral("\"\"\" (U+0022)")));
}

TEST(TestPrintJobs, LabelJobCommandsInTheAnsiCodePage)
{
    // The sizes carry stray spaces on purpose; the SIZE command has to come out with bare numbers.
    // The false asks for the plain font, and 936 is the code page in which the texts are encoded.
    const TsplLabelJob job = BuildTsplLabelJob(QStringLiteral("A\n\n\u4E2D"), QStringLiteral(" 40"),
                                               QStringLiteral("25 "), false, 936);
    EXPECT_EQ(job.clear, QByteArray("CLS\r\n"));
    EXPECT_EQ(job.size, QByteArray("SIZE 40 mm,25 mm\r\n"));
    // Lines start at y 10 and step by 54, so the three lines stand at 10, 64 and 118. The empty
    // middle line keeps its own TEXT command with an empty string, which leaves its gap on the
    // label. In code page 936, U+4E2D becomes the two bytes D6 D0.
    EXPECT_EQ(job.texts, (QList<QByteArray>{"TEXT 10,10,\"0\",0,1,1,\"A\"\r\n", "TEXT 10,64,\"0\",0,1,1,\"\"\r\n",
                                            "TEXT 10,118,\"0\",0,1,1,\"\xD6\xD0\"\r\n"}));
    EXPECT_EQ(job.print, QByteArray("PRINT 1\r\n"));
}

TEST(TestPrintJobs, EachLanguageWrapsTheLinesInItsOwnJob)
{
    const QString text = QStringLiteral("A\r\n\r\nB");
    // CPCL ends each line with CR LF, the last one too, while ESC and TSPL keep CR LF between
    // lines and close the text with a single line feed. ZPL and EPL place each line by its own
    // command, 54 apart from y 10, inside an opening and a closing command, and they write a
    // command for the empty line as well.
    const std::pair<int, const char*> cases[] = {
        {ProtocolCpcl, "A\r\n\r\nB\r\n"},
        {ProtocolZpl,
         "^XA\r\n^FO0,10^CI14^A@N,24,24,SIMSUN.TTF^FDA^FS\r\n^FO0,64^CI14^A@N,24,24,SIMSUN.TTF^FD^FS\r\n"
         "^FO0,118^CI14^A@N,24,24,SIMSUN.TTF^FDB^FS\r\n^XZ\r\n"},
        {ProtocolEpl, "N\r\nA10,10,0,1,2,2,N,\"A\"\r\nA10,64,0,1,2,2,N,\"\"\r\nA10,118,0,1,2,2,N,\"B\"\r\nP1\r\n"},
        {ProtocolEsc, "A\r\n\r\nB\n"},
        {ProtocolTspl, "A\r\n\r\nB\n"},
    };
    for (const auto& [protocol, job] : cases) EXPECT_EQ(TextPrintJob(protocol, text), QString::fromLatin1(job)) << protocol;
}

TEST(TestPrintJobs, SizeCorrections)
{
    // Each row holds the typed width, the maximum and the result. The range runs from 10 up to the
    // maximum, both included: 80 of 80 stays, 49 of 48 drops to 48, and 5 rises to 10. An empty
    // field counts as too small and also gives 10.
    const std::tuple<const char*, const char*, const char*> widths[] = {
        {"200", "80", "80"}, {"5", "80", "10"}, {"", "80", "10"}, {"56", "80", "56"}, {"80", "80", "80"}, {"49", "48", "48"}};
    for (const auto& [width, maximum, corrected] : widths)
        EXPECT_EQ(CorrectedLabelWidth(QString::fromLatin1(width), QString::fromLatin1(maximum)), QString::fromLatin1(corrected))
            << width;
    // Height has a fixed range of 10 to 210, with no maximum passed in; an empty field again
    // becomes 10.
    const std::pair<const char*, const char*> heights[] = {{"5", "10"}, {"300", "210"}, {"210", "210"}, {"100", "100"}, {"", "10"}};
    for (const auto& [height, corrected] : heights)
        EXPECT_EQ(CorrectedLabelHeight(QString::fromLatin1(height)), QString::fromLatin1(corrected)) << height;
}

// ---- a library whose writes fail ----

void UseFailingWrites()
{
    // The script is reset before it is loaded, so the writes and closes counted later belong to
    // this test alone. Callers that need a printer object create it after this call, when the
    // binding already points at the scripted library.
    ScriptedLibrary::Reset();
    ScriptedLibrary::Load({.writeAnswer = -321});
    TsplBinding().SetApi(ScriptedLibrary::Api());
}

// ---- the TSPL label window ----

class LabelWindow : public ToolTest {
protected:
    // The width is handed over as a window property before the window is shown; a null pointer
    // leaves that property unset.
    T_frmPrintTextLabel* Open(const char* paperWidth = "80")
    {
        return window = Show<T_frmPrintTextLabel>("T_frmPrintTextLabel", paperWidth);
    }
    std::vector<virtualprinter::PrintJob> Jobs() const { return printer->printJobs(); }

    // This pointer does not own the window; the fixture's dialog does. Starting another printer or
    // opening another window destroys the old one, so the pointer is good only until then.
    T_frmPrintTextLabel* window = nullptr;
};

TEST_F(LabelWindow, TwoLinesMakeOneTsplJobWithTheTypesFont)
{
    const std::pair<bool, std::string> cases[] = {
        {false,
         "CLS\r\nSIZE 30 mm,30 mm\r\nTEXT 10,10,\"0\",0,1,1,\"Hello\"\r\nTEXT 10,64,\"0\",0,1,1,\"World\"\r\n"
         "PRINT 1\r\n"},
        {true,
         "CLS\r\nSIZE 30 mm,30 mm\r\nTEXT 10,10,\"9\",0,50,50,\"Hello\"\r\nTEXT 10,64,\"9\",0,50,50,\"World\"\r\n"
         "PRINT 1\r\n"},
    };
    for (const auto& [vectorFont, job] : cases) {
        SCOPED_TRACE(vectorFont);
        // The entry lists printer types between commas. Since the current type is T1, ",T1,"
        // switches the vector font on, and ",OTHER," names another type and leaves it off. The
        // table is written before the window opens, and writing it also clears the cached
        // settings.
        WriteTypeTable({{"UseVectorFont", vectorFont ? ",T1," : ",OTHER,"}});
        CurPrinterType = QStringLiteral("T1");
        StartPrinterOfLanguage("TSPL");
        ASSERT_TRUE(Open());
        window->txtPrintText->setPlainText(QStringLiteral("Hello\nWorld"));
        window->btnPrint->click();
        const auto jobs = Jobs();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].language, "tspl");
        EXPECT_EQ(jobs[0].bytes, B(job));
        // The raw bytes are compared as well as the parsed job, so anything sent before or after
        // the job, such as a status query, would fail here.
        EXPECT_EQ(ReceivedBytes(), B(job));
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(TsplBinding().Close(), PortNotOpen);
    }
}

TEST_F(LabelWindow, BlankTextIsRefusedAndNothingIsWritten)
{
    StartPrinterOfLanguage("TSPL");
    ASSERT_TRUE(Open());
    // Spaces and line ends alone count as blank, even when there are several lines of them.
    window->txtPrintText->setPlainText(QStringLiteral("  \n\n \n"));
    window->btnPrint->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, SharedText(QStringLiteral("_Err_ImportNull")));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(TsplBinding().Close(), PortNotOpen);

    // A quote would end the TEXT command's string: the label is refused, naming it.
    window->txtPrintText->setPlainText(QStringLiteral("Size 5\"\nnext"));
    window->btnPrint->click();
    ASSERT_EQ(ui.messages.size(), 2u);
    // Messages add up over the test, so this refusal is the second one. The expected text is built
    // from the first line only, because the message speaks of the character and not of the whole
    // label.
    EXPECT_EQ(ui.messages[1].text, UnprintableTextError(ProtocolTspl, QStringLiteral("Size 5\""), 1252));
    EXPECT_TRUE(ui.messages[1].text.contains(QStringLiteral("U+0022")));
    EXPECT_TRUE(Received().empty());
    EXPECT_TRUE(printer->printJobs().empty());
}

TEST_F(LabelWindow, SizesAreHeldToTheirRangesWhenLeftAndWhenPrinted)
{
    StartPrinterOfLanguage("TSPL");
    ASSERT_TRUE(Open("80"));
    EXPECT_EQ(window->lblMultiple1->text(), QStringLiteral("(10-80) mm"));
    EXPECT_EQ(window->txtPrintableWidth->text(), QStringLiteral("30"));
    // The x must not reach the number: the digits left make 200, which the maximum of 80 then cuts
    // down when the focus leaves the edit.
    Retype(window->txtPrintableWidth, QStringLiteral("2x00"));
    Leave(window->txtPrintableWidth);
    EXPECT_EQ(window->txtPrintableWidth->text(), QStringLiteral("80"));
    Retype(window->txtPrintableHeigh, QStringLiteral("5"));
    Leave(window->txtPrintableHeigh);
    EXPECT_EQ(window->txtPrintableHeigh->text(), QStringLiteral("10"));
    // Set without leaving the edit: still corrected before printing.
    window->txtPrintableHeigh->setText(QStringLiteral("999"));
    window->txtPrintText->setPlainText(QStringLiteral("A"));
    window->btnPrint->click();
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    const std::string job(jobs[0].bytes.begin(), jobs[0].bytes.end());
    EXPECT_NE(job.find("SIZE 80 mm,210 mm\r\n"), std::string::npos) << job;
}

TEST_F(LabelWindow, WithoutAPaperWidthTheTypesOwnIsTheMaximum)
{
    // The entry names T1 as a type with 56 mm paper. No width is given to the window below, so the
    // upper end of the shown range has to come from this table.
    WriteTypeTable({{"PaperWidth56", ",T1,"}});
    CurPrinterType = QStringLiteral("T1");
    StartPrinterOfLanguage("TSPL");
    ASSERT_TRUE(Open(nullptr));
    EXPECT_EQ(window->lblMultiple1->text(), QStringLiteral("(10-56) mm"));
}

TEST_F(LabelWindow, OpenFailureShowsTheCode)
{
    CurPortString = QStringLiteral("MEM,no-such-printer");
    // No virtual printer is started here, so the step that StartPrinter normally does, creating
    // the printer object, is done by hand. The failure then comes from opening the port and not
    // from a missing object.
    ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    ASSERT_TRUE(Open());
    window->txtPrintText->setPlainText(QStringLiteral("A"));
    window->btnPrint->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(SharedText(QStringLiteral("_Err_OpenPort")) + u':'));
}

TEST_F(LabelWindow, AFailedFirstWriteStopsTheJobAndReleasesThePort)
{
    UseFailingWrites();
    ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    ASSERT_TRUE(Open());
    window->txtPrintText->setPlainText(QStringLiteral("A"));
    window->btnPrint->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, SharedText(QStringLiteral("_Err_WriteData")));
    // The label goes out as separate writes, and the first is CLS. Finding just that one shows
    // that SIZE, TEXT and PRINT were not tried after the error.
    EXPECT_EQ(ScriptedLibrary::Writes(), std::vector<Bytes>{B("CLS\r\n")});
    EXPECT_EQ(ScriptedLibrary::Count("close"), 1);
}

// ---- the other languages ----

class TextWindow : public ToolTest {
protected:
    void TearDown() override
    {
        // The variable belongs to the whole test process, so it is removed here, even when a test
        // stopped early at an assertion. Left set, it would change the code page for the tests
        // that follow.
        qunsetenv("TAGSMITH_ANSI_CODEPAGE");
        ToolTest::TearDown();
    }
    T_frmPrintText* Open() { return window = Show<T_frmPrintText>("T_frmPrintText"); }
    T_frmPrintText* window = nullptr;
};

struct LanguageCase {
    const char* printerLanguage;
    int32_t protocol;
    bool send1B53;
    std::string job;
};

TEST_F(TextWindow, EachProtocolGetsItsJobThroughItsOwnLibrary)
{
    // The last two kinds of row put the bytes 1B 53 directly in front of an otherwise unchanged
    // job. In the ESC row the literal is split after them, because the A that follows is a hex
    // digit and would be read as part of the escape \x53.
    const LanguageCase cases[] = {
        {"CPCL", ProtocolCpcl, false, "A\r\nB\r\n"},
        {"ZPL", ProtocolZpl, false,
         "^XA\r\n^FO0,10^CI14^A@N,24,24,SIMSUN.TTF^FDA^FS\r\n^FO0,64^CI14^A@N,24,24,SIMSUN.TTF^FDB^FS\r\n^XZ\r\n"},
        {"EPL", ProtocolEpl, false, "N\r\nA10,10,0,1,2,2,N,\"A\"\r\nA10,64,0,1,2,2,N,\"B\"\r\nP1\r\n"},
        {"ESC", ProtocolEsc, false, "A\r\nB\n"},
        {"ZPL", ProtocolZpl, true,
         "\x1B\x53^XA\r\n^FO0,10^CI14^A@N,24,24,SIMSUN.TTF^FDA^FS\r\n^FO0,64^CI14^A@N,24,24,SIMSUN.TTF^FDB^FS\r\n^XZ\r\n"},
        {"ESC", ProtocolEsc, true,
         "\x1B\x53"
         "A\r\nB\n"},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(std::string(c.printerLanguage) + (c.send1B53 ? " after 1B 53" : ""));
        WriteTypeTable({{"Send1B53First", c.send1B53 ? ",T1," : ",OTHER,"}});
        CurPrinterType = QStringLiteral("T1");
        StartPrinterOfLanguage(c.printerLanguage);
        // The window's job follows this number, while the virtual printer was set up by language
        // name, so both must be changed together for each row.
        CurProtocol = c.protocol;
        ASSERT_TRUE(Open());
        window->txtPrintText->setPlainText(QStringLiteral("A\nB"));
        window->btnPrint->click();
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(ReceivedBytes(), B(c.job));
        const auto jobs = printer->printJobs();
        ASSERT_FALSE(jobs.empty());
        std::string lower = c.printerLanguage;
        for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        // Profiles name the language in capitals, but recorded jobs carry it in small letters. The
        // last job is checked, so the test does not depend on how the printer counts a leading 1B
        // 53.
        EXPECT_EQ(jobs.back().language, lower);
        EXPECT_EQ(ProtocolBinding().Close(), PortNotOpen);
    }
}

TEST_F(TextWindow, TheChosenCodePageOrElseTheAnsiOne)
{
    // Fixing the ANSI code page makes the result the same on machines with other regional
    // settings.
    qputenv("TAGSMITH_ANSI_CODEPAGE", "1252");
    StartPrinterOfLanguage("ESC");
    CurProtocol = ProtocolEsc;
    ASSERT_TRUE(Open());
    EXPECT_FALSE(window->cmbInternationalCharacter->isEnabled());
    window->txtPrintText->setPlainText(QStringLiteral("\u4E2D\u00E9"));
    // Code page 1252 has no U+4E2D: it would go out as "?", so nothing goes out.
    window->btnPrint->click();
    ASSERT_EQ(MessageTexts().size(), 1);
    EXPECT_EQ(MessageTexts()[0], UnprintableTextError(ProtocolEsc, QStringLiteral("\u4E2D"), 1252));
    EXPECT_TRUE(Received().empty());
    window->CheckBox1->setChecked(true);
    EXPECT_TRUE(window->cmbInternationalCharacter->isEnabled());
    // The caption is taken from the language file as the second entry of a comma-separated list,
    // since fields count from 0. Looking it up by text keeps the test independent of the order in
    // the box.
    const int simplifiedChinese = window->cmbInternationalCharacter->findText(Lang("FormPrintText_cmbLanguage_Item").section(u',', 1, 1));
    ASSERT_GE(simplifiedChinese, 0);
    window->cmbInternationalCharacter->setCurrentIndex(simplifiedChinese);
    EXPECT_EQ(window->ChosenCodePage(), 936);
    window->btnPrint->click();
    window->CheckBox1->setChecked(false);
    EXPECT_FALSE(window->cmbInternationalCharacter->isEnabled());
    // These are the bytes of the second print alone: D6 D0 for U+4E2D, A8 A6 for U+00E9 and the
    // closing line feed. Any byte sent by the refused first print would stand in front of them.
    EXPECT_EQ(ReceivedBytes(), B("\xD6\xD0\xA8\xA6\n"));
}

TEST_F(TextWindow, BlankTextAndOpenFailureEndWithTheirMessages)
{
    StartPrinterOfLanguage("CPCL");
    CurProtocol = ProtocolCpcl;
    ASSERT_TRUE(Open());
    window->txtPrintText->setPlainText(QStringLiteral(" \n "));
    window->btnPrint->click();
    // The port is changed while the window stays open, so the window has to read the current port
    // at each click and not keep the one it was opened with.
    CurPortString = QStringLiteral("MEM,no-such-printer");
    window->txtPrintText->setPlainText(QStringLiteral("A"));
    window->btnPrint->click();
    const QStringList texts = MessageTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], SharedText(QStringLiteral("_Err_ImportNull")));
    EXPECT_TRUE(texts[1].startsWith(SharedText(QStringLiteral("_Err_OpenPort")) + QStringLiteral(": MEM,no-such-printer")));
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(ProtocolBinding().Close(), PortNotOpen);
}

TEST_F(TextWindow, AFailedJobWriteShowsTheWriteError)
{
    CurProtocol = ProtocolZpl;  // through the TSPL binding
    UseFailingWrites();
    WriteTypeTable({{"Send1B53First", ",T1,"}});
    CurPrinterType = QStringLiteral("T1");
    ASSERT_TRUE(Open());
    window->txtPrintText->setPlainText(QStringLiteral("A"));
    window->btnPrint->click();
    EXPECT_EQ(MessageTexts(), QStringList{SharedText(QStringLiteral("_Err_WriteData"))});
    // Both writes answer with an error, yet two are recorded and one message is shown: a failed 1B
    // 53 does not end the print, and the error reported is that of the job itself.
    ASSERT_EQ(ScriptedLibrary::Writes().size(), 2u);
    EXPECT_EQ(ScriptedLibrary::Writes()[0], B("\x1B\x53"));
    EXPECT_EQ(ScriptedLibrary::Count("close"), 1);
}

}  // namespace
}  // namespace toolstest
