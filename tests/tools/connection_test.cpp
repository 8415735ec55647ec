// The connection test: "connected" only when the printer answered the question of its protocol
// after the open; a port that opened and stayed silent, and a port that cannot answer, say so.
#include "AnswerTiming.h"
#include "Configuration.h"
#include "Detection.h"
#include "PrinterCMD.h"
#include "PrinterFunctions.h"
#include "ScriptedLibrary.h"
#include "tools_fixture.h"

namespace toolstest {
namespace {

class ConnectionTestTest : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        WriteTypeTable({{QStringLiteral("GDS"), QStringLiteral(",KEYT,")}});
        QFile table(FilesFolder() + ProtocolTypeFileName);
        ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
        table.write("[Protocol]\r\nESC=,ESCT,\r\nCPCL=,CPCLT,\r\n");
        table.close();
        // The table was written with QFile, past IniFile, so a copy cached earlier would otherwise
        // still be read.
        IniFile::ClearCache();
        // Answer-driven, with a short deadline: a silent printer costs one of them.
        SetPauseHook(nullptr);
        // Must stay above the 300 ms of the slow printer's case, which has to count as answered,
        // and equal to the 400 given to NoAnswerWords below.
        SetAnswerTimeoutMs(400);
    }
    void TearDown() override
    {
        SetAnswerTimeoutMs(0);
        ToolTest::TearDown();
    }
};

TEST_F(ConnectionTestTest, ConnectedOnlyWhenThePrinterAnsweredItsProtocolsQuestion)
{
    const struct {
        const char* name;
        const char* type;
        // Sets the printer's side, while type sets the tool's side; the two have to agree, as in
        // KEYT with true.
        bool keyProtocol;
        bool silent;
        int delayMs;
        std::string request;
        ConnectionAnswer expected;
    } cases[] = {
        {"block printer", "BLOCKT", false, false, 0, "ZZZGETVERSION\r\n", ConnectionAnswer::Answered},
        {"CPCL printer", "CPCLT", false, false, 0, "ZZZGETVERSION\r\n", ConnectionAnswer::Answered},
        {"key printer", "KEYT", true, false, 0, GetVal("version"), ConnectionAnswer::Answered},
        {"block printer answering after 300 ms", "BLOCKT", false, false, 300, "ZZZGETVERSION\r\n", ConnectionAnswer::Answered},
        {"silent block printer", "BLOCKT", false, true, 0, "ZZZGETVERSION\r\n", ConnectionAnswer::Silent},
        {"silent key printer", "KEYT", true, true, 0, GetVal("version"), ConnectionAnswer::Silent},
    };
    for (const auto& c : cases) {
        virtualprinter::Profile profile;
        profile.keyProtocol = c.keyProtocol;
        profile.faults.silence = c.silent;
        profile.faults.delayMs = c.delayMs;
        // A fatal assertion inside StartPrinter leaves only that function; this wrapper ends the
        // test as well.
        ASSERT_NO_FATAL_FAILURE(StartPrinter(profile));
        CurPrinterType = QString::fromLatin1(c.type);
        ui.messages.clear();
        RunConnectionTest();
        // Compared before TestCurrentConnection runs below, because that call asks the printer
        // again and would add a second request.
        EXPECT_EQ(Received(), std::vector<Bytes>{B(c.request)}) << c.name;
        ASSERT_EQ(ui.messages.size(), 1u) << c.name;
        EXPECT_EQ(TestCurrentConnection().answer, c.expected) << c.name;
        if (c.expected == ConnectionAnswer::Answered) {
            EXPECT_EQ(ui.messages[0].text, Lang("_ConnectOK")) << c.name;
            EXPECT_EQ(ui.messages[0].icon, MessageIcon::Information) << c.name;
        } else {
            // The port, and how long the printer was given.
            EXPECT_EQ(ui.messages[0].text, LangTextWith(QStringLiteral("_ConnectNoAnswer"), CurPortString) +
                                               QStringLiteral(" \u2013 ") + NoAnswerWords(400))
                << c.name;
            EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error) << c.name;
            EXPECT_FALSE(ui.messages[0].text.contains(Lang("_ConnectOK"))) << c.name;
        }
        EXPECT_EQ(TsplBinding().Close(), PortNotOpen) << c.name;  // the test let go of the port
    }
}

TEST_F(ConnectionTestTest, APortThatCannotAnswerSaysItOpenedAndAsksNothing)
{
    // A device path without a baud rate is a parallel, write-only port.
    EXPECT_TRUE(PortIsWriteOnly(QStringLiteral("LPT1")));
    EXPECT_TRUE(PortIsWriteOnly(QStringLiteral("/dev/lp0")));
    EXPECT_FALSE(PortIsWriteOnly(QStringLiteral("/dev/ttyUSB0,BAUDRATE_9600")));
    // The prefix decides, not the device path: behind "USB," an lp device counts as able to
    // answer.
    EXPECT_FALSE(PortIsWriteOnly(QStringLiteral("USB,/dev/usb/lp0")));
    EXPECT_FALSE(PortIsWriteOnly(QStringLiteral("NET,127.0.0.1:9100")));

    TsplBinding().SetApi(ScriptedLibrary::Api());
    ScriptedLibrary::Reset();
    // A reply lies ready, so the missing "write" and "read" in the names below show that nothing
    // was asked, not that nothing came back.
    ScriptedLibrary::Load({.replies = {{{1, 2, 3}, 0}}});
    ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    // Drops the recorded "create", which would otherwise head the list of names; the loaded script
    // stays.
    ScriptedLibrary::ClearCalls();
    CurPortString = QStringLiteral("/dev/lp0");
    CurPrinterType = QStringLiteral("BLOCKT");
    RunConnectionTest();
    EXPECT_EQ(ScriptedLibrary::Names(), (std::vector<std::string>{"open", "close"}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, LangTextWith(QStringLiteral("_ConnectWriteOnly"), QStringLiteral("/dev/lp0")));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
}

TEST_F(ConnectionTestTest, EscPrintersAreAskedTheirStatusAndAnOpenFailureIsTheOpenError)
{
    // The ESCT type is tested through this binding too: the calls expected below are recorded by
    // its API.
    TsplBinding().SetApi(ScriptedLibrary::Api());
    ScriptedLibrary::Reset();
    ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    CurPortString = QStringLiteral("NET,127.0.0.1:9");
    CurPrinterType = QStringLiteral("ESCT");
    const struct {
        const char* name;
        // An answer needs both a byte and a good result: 0x12 with 0 is Answered, while no byte
        // with 0, or 0x12 with -331, is Silent.
        ScriptedLibrary::Script script;
        // Once the port is open it is closed again, even after a failed write or read; a refused
        // open has nothing to close.
        std::vector<std::string> calls;
        ConnectionAnswer expected;
    } cases[] = {
        {"status byte", {.replies = {{{0x12}, 0}}}, {"open", "write", "read", "close"}, ConnectionAnswer::Answered},
        {"nothing", {.replies = {{{}, 0}}}, {"open", "write", "read", "close"}, ConnectionAnswer::Silent},
        {"read error", {.replies = {{{0x12}, -331}}}, {"open", "write", "read", "close"}, ConnectionAnswer::Silent},
        {"write error", {.writeAnswers = {-321}}, {"open", "write", "close"}, ConnectionAnswer::Silent},
        {"open refused", {.openAnswers = {-352}}, {"open"}, ConnectionAnswer::OpenFailed},
    };
    for (const auto& c : cases) {
        // Replaces the whole script, so no answer left from the previous case is used; recorded
        // calls survive it and are cleared separately.
        ScriptedLibrary::Load(c.script);
        ScriptedLibrary::ClearCalls();
        const ConnectionTest test = TestCurrentConnection();
        EXPECT_EQ(test.answer, c.expected) << c.name;
        EXPECT_EQ(ScriptedLibrary::Names(), c.calls) << c.name;
        // A refused open records one call and no write, so Writes() would have no first entry; the
        // write error, with three calls, is still checked.
        if (c.calls.size() > 2)
            EXPECT_EQ(ScriptedLibrary::Writes()[0], B(ConnectionTestEscRequest)) << c.name;
    }
    // The open error in its one form; nothing else is said.
    ScriptedLibrary::Load({.openAnswers = {-352}});
    ui.messages.clear();
    // The loop's last case used up its -352, hence the fresh script; without it this open would
    // answer 0.
    RunConnectionTest();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.endsWith(QStringLiteral("(-352)"))) << ui.messages[0].text.toStdString();
    // The library's code is also kept unchanged in LastResult, next to the text that ends with it.
    EXPECT_EQ(LastResult.load(), -352);
}

}  // namespace
}  // namespace toolstest
