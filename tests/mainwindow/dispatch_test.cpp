// The function buttons: the bytes each one sends, checked on the virtual printer, and the
// dialog each one opens.
#include <QFile>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <QPushButton>
#include <QTreeWidget>

#include "PrinterCMD.h"
#include "PrinterBinding.h"
#include "Detection.h"
#include "AnswerTiming.h"
#include "FormParaSet_K31_Seagull.h"
#include "FormParaSet_Frame.h"
#include "ParameterBlock.h"
#include "PortAccess.h"
#include "ScriptedLibrary.h"
#include "StepWorker.h"
#include "window_fixture.h"

namespace {

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

const QStringList AllFunctionDialogs = {
    "T_frmPrinterInformation",
    "T_frmPrintTextLabel",
    "T_frmPrintText",
    "TfrmDLUF",
    "TfrmDLF",
    "TfrmDLFile",
    "T_frmCommandTest",
    "T_frmPrinterStatus",
    "TfrmGDL",
    "TfrmDFU_K31P",
};

}  // namespace

// Types of the fixture: TS1 TSPL, ES1 ESC, TM1 ESC of the TMR family, CP1 CPCL with the other
// module-test command, GD1 key protocol, GD2 a TSPL type whose name only ends the key-protocol
// name XGD2 (which does not list it).
class DispatchTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        WriteIni("ProtocolType.ini", "Protocol",
                 {{"TSPL", ",TS1,GD1,GD2,"}, {"ESC", ",ES1,TM1,"}, {"CPCL", ",CP1,"}});
        WriteParameterSet({{"GDS", ",GD1,XGD2,"},
                           {"TMR_ParameterSetting", ",TM1,"},
                           {"ModelPrintOtherCMD", ",CP1,"},
                           {"PaperWidth80", ",TS1,"}});
        printer = StartPrinter();
    }

    // One row per type, all on the virtual printer; plus one whose port cannot be opened.
    T_frmMain_Label& StartWithTypes(const QStringList& types)
    {
        QStringList lines;
        for (const QString& type : types) lines.append(type + "|NET|" + printer->Port());
        lines.append("UNREACHABLE|NET|NET,127.0.0.1:1");
        WritePrinterList(lines);
        return StartWindow();
    }

    void Select(const QString& type)
    {
        const auto items = window->lvPrinterList->findItems(type, Qt::MatchExactly, 0);
        ASSERT_EQ(items.size(), 1);
        window->lvPrinterList->setCurrentItem(items.first());
        window->lvPrinterListClick();
        ASSERT_EQ(CurPrinterType, type);
        printer->device.clearTranscript();
        ui.messages.clear();
    }

    QPushButton* Button(const char* name) { return window->findChild<QPushButton*>(name); }

    std::unique_ptr<Printer> printer;
};

TEST_F(DispatchTest, EachFunctionButtonSendsItsCommand)
{
    struct Case {
        const char* type;
        const char* button;
        QByteArray bytes;
    } cases[] = {
        {"TS1", "btnPrintConfigInfo", "SELFTEST\r\n"},  // the TSPL library's self test
        {"TS1", "btnStartLearn", "ZZZLEARN\r\n"},
        {"TS1", "btnModelTest", "ZZZDENSITYTST\r\n"},
        {"TS1", "btnFactorySetting", Hex("1B2152")},
        {"ES1", "btnPrintConfigInfo", Hex("1D284102000002")},
        {"ES1", "btnStartLearn", "ZZZLEARN\r\n"},
        {"ES1", "btnModelTest", Hex("1256")},
        {"ES1", "btnFactorySetting", Hex("1B2152")},
        {"TM1", "btnPrintConfigInfo", Hex("1D284102000001")},
        {"TM1", "btnFactorySetting", Hex("1B1B20")},
        {"CP1", "btnPrintConfigInfo", "SELFTEST\r\n"},
        {"CP1", "btnModelTest", Hex("1B1B04")},
        {"CP1", "btnFactorySetting", Hex("1B2152")},
        // Key-protocol types never get the fixed commands.
        {"GD1", "btnPrintConfigInfo", KeyRequestDo(Key_configguration_page)},
        {"GD1", "btnStartLearn", KeyRequestDo(Key_calibrate_sensor)},
        {"GD1", "btnModelTest", KeyRequestDo(Key_tph_test_page)},
        {"GD1", "btnFactorySetting", KeyRequestDo(Key_factory_default)},
        {"GD2", "btnModelTest", "ZZZDENSITYTST\r\n"},  // "XGD2," does not list GD2
    };
    StartWithTypes({"TS1", "ES1", "TM1", "CP1", "GD1", "GD2"});
    ui.agreeToQuestions = true;  // the user confirms the factory resets
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.button);
        Select(c.type);
        window->MouseClick(Button(c.button));
        EXPECT_EQ(printer->Received().toHex(' '), c.bytes.toHex(' '));
        if (QByteArray(c.button) == "btnFactorySetting") {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, "Restore factory settings?");
            EXPECT_EQ(ui.messages[0].caption, "Warning");
            EXPECT_EQ(ui.messages[0].icon, MessageIcon::Question);
            EXPECT_EQ(ui.messages[0].buttons, MessageButtons::OkCancel);
        } else {
            EXPECT_TRUE(ui.messages.empty());
        }
    }
}

TEST_F(DispatchTest, AFunctionWaitsForAClosedWindowsWorkerToGiveThePortBack)
{
    StartWithTypes({"TS1"});
    Select("TS1");
    // A window closed mid-transfer: its worker ends the block under way on its own.
    std::atomic<bool> blockEnded{false};
    {
        QObject closedWindow;
        StepWorker worker(&closedWindow);
        worker.Start([&blockEnded] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            blockEnded = true;
        });
    }
    window->MouseClick(window->btnPrintConfigInfo);
    EXPECT_TRUE(blockEnded) << "the function used the port while the worker still had it";
    EXPECT_EQ(printer->Received(), QByteArray("SELFTEST\r\n"));
    EXPECT_TRUE(ui.messages.empty());

    // A worker that does not end in time: the function says so and leaves the port alone.
    const int waited = T_frmMain_Label::workerEndMs;
    T_frmMain_Label::workerEndMs = 50;
    std::promise<void> release;
    {
        QObject closedWindow;
        StepWorker worker(&closedWindow);
        worker.Start([ended = release.get_future().share()] { ended.wait(); });
    }
    printer->device.clearTranscript();
    for (QPushButton* button : {window->btnPrintConfigInfo, window->btnParameterSetting, window->btnConnectTest}) {
        ui.messages.clear();
        button->click();
        ASSERT_EQ(ui.messages.size(), 1u) << button->objectName().toStdString();
        EXPECT_EQ(ui.messages[0].text, "Still ending");
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    }
    EXPECT_TRUE(printer->Received().isEmpty());
    release.set_value();
    T_frmMain_Label::workerEndMs = waited;
    EXPECT_TRUE(StepWorker::WaitForAll(5000));
}

TEST_F(DispatchTest, CancelledFactoryResetSendsNothing)
{
    StartWithTypes({"TS1", "GD1", "TM1"});
    for (const char* type : {"TS1", "GD1", "TM1"}) {
        SCOPED_TRACE(type);
        Select(type);
        ui.answers = {MessageAnswer::Cancel};
        window->MouseClick(window->btnFactorySetting);
        EXPECT_EQ(ui.messages.size(), 1u);
        EXPECT_TRUE(printer->Received().isEmpty());
        // The port was closed: the next function opens it afresh and works.
        window->MouseClick(window->btnStartLearn);
        EXPECT_FALSE(printer->Received().isEmpty());
    }
}

TEST_F(DispatchTest, PortThatCannotBeOpenedShowsTheOpenErrorTextFirst)
{
    StartWithTypes({"TS1"});
    DialogRecorder dialogs(AllFunctionDialogs);
    Select("UNREACHABLE");
    for (QPushButton* button : {window->btnPrintConfigInfo, window->btnStartLearn, window->btnFactorySetting,
                                window->btnPrinterInformation, window->btnPrintText, window->Button2}) {
        ui.messages.clear();
        window->MouseClick(button);
        ASSERT_EQ(ui.messages.size(), 1u) << button->objectName().toStdString();
        const int32_t code = LastResult;
        EXPECT_NE(code, 0);
        EXPECT_EQ(ui.messages[0].text, "Open port failed: NET,127.0.0.1:1 \u2013 connection refused (" + QString::number(code) + ")");
        EXPECT_EQ(ui.messages[0].caption, "Error");
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    }
    ui.messages.clear();
    window->btnParameterSettingClick();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith("Open port failed:"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(DispatchTest, VersionGateThatCannotOpenShowsTheOpenErrorAndTakesTheOlderDialog)
{
    WriteParameterSet({{"K31_ParameterSetting", ",K31,"}});
    WritePrinterList({"K31|NET|NET,127.0.0.1:1"});
    StartWindow();
    EXPECT_EQ(window->ParameterDialogClass(), "T_frmParaSet_K31_Seagull");
    ASSERT_EQ(ui.messages.size(), 1u);
    // The one open error form, as every other open error reads.
    EXPECT_EQ(ui.messages[0].text, "Open port failed: NET,127.0.0.1:1 \u2013 connection refused (-352)");
}

// One failure, one message: the printer answers the button's open, then the port will not open
// again for the version gate. The gate says so; the older dialog it falls back to would meet the
// same port and say it a second time, so no dialog opens.
TEST_F(DispatchTest, AVersionGateThatLosesThePortShowsOneMessageAndOpensNoDialog)
{
    const QString port = QStringLiteral("NET,192.0.2.7");
    WriteParameterSet({{"K31_ParameterSetting", ",K31,"}});
    WritePrinterList({"K31|NET|" + port});
    TsplBinding().SetApi(ScriptedLibrary::Api());
    StartWindow();
    // The real older dialog, which reads the block (and reports its failure) as it is shown.
    QStringList shown;
    DialogFactory::Instance().Register("T_frmParaSet_K31_Seagull",
                                       [](QWidget* parent) { return new T_frmParaSet_K31_Seagull(parent); });
    DialogFactory::Instance().SetModalRunner([&shown](QDialog* dialog) {
        shown.append(dialog->metaObject()->className());
        dialog->show();
        dialog->hide();
        return int(QDialog::Rejected);
    });
    struct Case {
        const char* name;
        std::deque<int32_t> opens;  // the button's, the gate's (and its retry), the dialog's
        int messages;
        QStringList dialogs;
    };
    const Case cases[] = {
        {"the gate's open fails", {0, -352, -352}, 1, {}},
        {"the gate's retry on an open port fails", {0, kPortAlreadyOpen, -352, -352}, 1, {}},
        // A printer that gives no version is no failure of the port: the older dialog opens and
        // says what its own read met, once.
        {"the port opens for the gate but not for the dialog", {0, 0, -352}, 1, {"T_frmParaSet_K31_Seagull"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        shown.clear();
        ScriptedLibrary::Load({.openAnswers = c.opens});
        window->btnParameterSettingClick();
        ASSERT_EQ(ui.messages.size(), size_t(c.messages));
        EXPECT_EQ(ui.messages[0].text, OpenErrorText(-352, port));
        EXPECT_TRUE(ui.messages[0].text.contains(port));
        EXPECT_EQ(shown, c.dialogs);
    }
    DialogFactory::Instance().Unregister("T_frmParaSet_K31_Seagull");
}

TEST_F(DispatchTest, FunctionDialogsAndTheProtocolRules)
{
    StartWithTypes({"TS1", "ES1"});
    DialogRecorder dialogs(AllFunctionDialogs);

    Select("ES1");
    window->MouseClick(window->btnPrinterInformation);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Not for this protocol");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);

    window->MouseClick(window->btnPrintText);
    Select("TS1");
    void* before = TsplBinding().Handle();
    window->MouseClick(window->btnPrintText);
    EXPECT_NE(TsplBinding().Handle(), before);  // a fresh printer object after the dialog
    EXPECT_EQ(LastResult.load(), 0);
    window->MouseClick(window->btnPrinterInformation);
    window->MouseClick(window->Button1);
    window->MouseClick(window->Button2);
    window->MouseClick(window->Button3);
    before = TsplBinding().Handle();
    window->btnCommandTestClick();
    EXPECT_NE(TsplBinding().Handle(), before);
    printer->device.clearTranscript();
    window->Button4Click();
    EXPECT_TRUE(printer->Received().isEmpty());  // the status button touches no port itself

    EXPECT_EQ(dialogs.shown, (QStringList{"T_frmPrintText", "T_frmPrintTextLabel", "T_frmPrinterInformation",
                                          "TfrmDLUF", "TfrmDLFile", "TfrmDLF", "T_frmCommandTest",
                                          "T_frmPrinterStatus"}));
    // The test-label dialog gets the paper width of the type.
    EXPECT_EQ(dialogs.paperWidths[1], "80");
    EXPECT_TRUE(ui.messages.empty());  // nothing reported for the TSPL printer
}

TEST_F(DispatchTest, DialogNotInThisBuildIsReportedByFunctionAndClass)
{
    StartWithTypes({"TS1"});
    Select("TS1");
    DialogFactory::Instance().Unregister("T_frmPrinterInformation");
    window->MouseClick(window->btnPrinterInformation);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(ui.messages[0].text, "Information (T_frmPrinterInformation) is not in this build");
}

// ---- Parameter dialog choice ----------------------------------------------------------------------

TEST_F(DispatchTest, ParameterDialogIsTheFirstRowListingTheType)
{
    struct Case {
        const char* name;
        IniSection startLists;  // in the file at start
        IniSection clickLists;  // written after start: only keys read at the click see them
        QString expected;
    } cases[] = {
        {"earlier row wins", {{"W72_ParameterSetting", ",P1,"}, {"TMR_ParameterSetting", ",P1,"}}, {}, "T_frmParaSet_W72"},
        {"first row first", {{"CWE503B_NoNetParameterSetting", ",P1,"}, {"W72_ParameterSetting", ",P1,"}}, {}, "T_frmParaSet_503_RQN88K"},
        {"no row: fallback", {{"W72_ParameterSetting", ",P2,"}}, {}, "T_frmParaSet_TMR"},
        {"FZ opens TMR", {{"FZ_ParameterSetting", ",P1,"}}, {}, "T_frmParaSet_TMR"},
        {"TMR226", {{"TMR226_ParameterSetting", ",P1,"}}, {}, "T_frmParaSet_TMR226"},
        {"QB last row", {{"QB_ParameterSetting", ",P1,"}, {"K31P_ParameterSetting", ",P3,"}}, {}, "T_frmParaSet_QB"},
        {"whole names only", {{"W72_ParameterSetting", ",AP1,P1A,"}, {"QA_ParameterSetting", "AP1,"}}, {}, "T_frmParaSet_TMR"},
        {"click key read at the click", {}, {{"X26_ParameterSetting", ",P1,"}}, "T_frmParaSet_X26"},
        {"click key before a later start key", {{"QA_ParameterSetting", ",P1,"}}, {{"V58_ParameterSetting", ",P1,"}}, "T_frmParaSet_V58"},
        {"start key is not reread", {}, {{"W72_ParameterSetting", ",P1,"}}, "T_frmParaSet_TMR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteParameterSet(c.startLists);
        IniFile::ClearCache();
        ResetConfigurationState();
        SetProgramFolder(HomePath());
        WritePrinterList({"P1|NET|" + printer->Port()});
        StartWindow();
        IniSection both = c.startLists;
        both.insert(c.clickLists.begin(), c.clickLists.end());
        WriteParameterSet(both);
        IniFile::ClearCache();
        DialogRecorder dialogs({c.expected});
        window->btnParameterSettingClick();
        EXPECT_EQ(dialogs.shown, QStringList{c.expected});
    }
}

// A two-language key-protocol printer names its language through the key "ppl"; the question
// goes through the TSPL library whichever library the function before used.
TEST_F(DispatchTest, TwoLanguageKeyPrinterIsAskedThroughTheTsplLibraryAfterAnyFunction)
{
    WriteParameterSet({{"GDS", ",GD1,"}, {"HaveTwoProtocol", ",GD1,"}, {"QA_ParameterSetting", ",GD1,"}});
    StartWithTypes({"GD1", "ES1", "CP1", "TS1"});
    struct Case {
        const char* before;  // the type the last function ran on
        const char* language;
        int32_t expected;
    };
    const Case cases[] = {
        {"ES1", "tsc", ProtocolTspl},
        {"CP1", "tsc", ProtocolTspl},
        {"ES1", "epl", ProtocolEpl},
        {"CP1", "epl", ProtocolEpl},
        {"TS1", "zpl", ProtocolZpl},
    };
    DialogRecorder dialogs({"T_frmParaSet_QA"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " then " + c.language);
        printer->device.setKey("ppl", c.language);
        Select(c.before);
        window->MouseClick(window->btnModelTest);
        Select("GD1");
        dialogs.shown.clear();
        window->btnParameterSettingClick();
        EXPECT_EQ(dialogs.shown, QStringList{"T_frmParaSet_QA"});
        EXPECT_EQ(CurProtocol.load(), c.expected);
        EXPECT_TRUE(printer->Received().contains("getval \"ppl\"\r\n"));
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST_F(DispatchTest, VersionGatesPickTheNewerOrTheOlderDialog)
{
    struct Case {
        const char* key;
        std::vector<uint8_t> version;
        QString expected;
    } cases[] = {
        {"K31_ParameterSetting", {1, 0, 0}, "T_frmParaSet_K31"},
        {"K31_ParameterSetting", {0, 9, 9}, "T_frmParaSet_K31_Seagull"},
        {"CWE503B_ParameterSetting", {1, 3, 0}, "T_frmParaSet_503"},
        {"CWE503B_ParameterSetting", {1, 2, 9}, "T_frmParaSet_503_Seagull"},
        {"TVK9_ParameterSetting", {2, 0, 1}, "T_frmParaSet_TVK9"},
        {"TVK9_ParameterSetting", {0, 0, 1}, "T_frmParaSet_TVK9_Seagull"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        virtualprinter::Profile profile;
        profile.version = c.version;
        auto gated = StartPrinter(profile);
        WriteParameterSet({{c.key, ",P1,"}});
        IniFile::ClearCache();
        ResetConfigurationState();
        SetProgramFolder(HomePath());
        WritePrinterList({"P1|NET|" + gated->Port()});
        StartWindow();
        DialogRecorder dialogs({c.expected});
        window->btnParameterSettingClick();
        EXPECT_EQ(dialogs.shown, QStringList{c.expected});
        EXPECT_TRUE(gated->Received().contains("ZZZGETVERSION\r\n"));
        EXPECT_TRUE(ui.messages.empty());
    }
}

// A version reply that is lost or does not fit is no version: the older dialog reads, marked as
// unconfirmed so that it writes nothing; a version that came leaves the dialog unmarked.
TEST_F(DispatchTest, AGateWithoutAVersionOpensTheOlderDialogMarkedUnconfirmed)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> version;
        bool silent;
        QString expected;
        bool unconfirmed;
    } cases[] = {
        {"newer", {1, 0, 0}, false, "T_frmParaSet_K31", false},
        {"older", {0, 9, 9}, false, "T_frmParaSet_K31_Seagull", false},
        {"overlong reply", {1, 0, 0, 0}, false, "T_frmParaSet_K31_Seagull", true},
        {"silent", {1, 0, 0}, true, "T_frmParaSet_K31_Seagull", true},
    };
    SetAnswerTimeoutMs(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        virtualprinter::Profile profile;
        profile.version = c.version;
        profile.faults.silence = c.silent;
        auto gated = StartPrinter(profile);
        WriteParameterSet({{"K31_ParameterSetting", ",P1,"}});
        IniFile::ClearCache();
        ResetConfigurationState();
        SetProgramFolder(HomePath());
        WritePrinterList({"P1|NET|" + gated->Port()});
        StartWindow();
        DialogRecorder dialogs({c.expected});
        QList<bool> marks;
        DialogFactory::Instance().SetModalRunner([&](QDialog* dialog) {
            dialogs.shown.append(dialog->objectName());
            marks.append(dialog->property(T_frmParaSet_Frame::LayoutUnconfirmedProperty).toBool());
            return int(QDialog::Rejected);
        });
        window->btnParameterSettingClick();
        EXPECT_EQ(dialogs.shown, QStringList{c.expected});
        EXPECT_EQ(marks, QList<bool>{c.unconfirmed});
        EXPECT_TRUE(gated->Received().contains("ZZZGETVERSION\r\n"));
        EXPECT_TRUE(ui.messages.empty());
    }
    SetAnswerTimeoutMs(0);
}

// ---- Firmware update ---------------------------------------------------------------------------------

class FirmwareUpdateTest : public DispatchTest {
protected:
    void InstallFirmwareTool()
    {
        QDir().mkpath(HomePath() + "FWUpdate");
        QFile tool(HomePath() + "FWUpdate/Firmloader");
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n");
        tool.close();
        tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
    }
};

TEST_F(FirmwareUpdateTest, ToolPresentSwitchesThePrinterAndStartsTheToolWithoutArguments)
{
    InstallFirmwareTool();
    StartWithTypes({"TS1"});
    Select("TS1");
    window->btnDFUClick();
    EXPECT_EQ(printer->Received(), QByteArray("ZZZDFUMODE\r\n"));
    ASSERT_EQ(ui.startedPrograms.size(), 1u);
    EXPECT_EQ(ui.startedPrograms[0].first, HomePath() + "FWUpdate/Firmloader");
    EXPECT_TRUE(ui.startedPrograms[0].second.isEmpty());
    EXPECT_EQ(T_frmMain_Label::FirmwareToolPath(), HomePath() + "FWUpdate/Firmloader");
}

// Without the tool nothing is sent and nothing started, whether or not the type needs the
// update-mode command, and the message names the place the tool was looked for.
TEST_F(FirmwareUpdateTest, ToolMissingSendsNothingAndSaysWhereItWasLookedFor)
{
    QDir().mkpath(HomePath() + "FWUpdate");
    QFile notExecutable(HomePath() + "FWUpdate/Firmloader");
    for (const char* withoutCommand : {"", ",TS1,"}) {
        for (const bool present : {false, true}) {
            SCOPED_TRACE(std::string(present ? "not executable" : "missing") + (*withoutCommand ? ", no command" : ""));
            if (present) {
                ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
                notExecutable.close();
            }
            WriteParameterSet({{"DFUWithoutCMD", withoutCommand}});
            IniFile::ClearCache();
            ResetConfigurationState();
            SetProgramFolder(HomePath());
            StartWithTypes({"TS1"});
            Select("TS1");
            window->btnDFUClick();
            EXPECT_TRUE(printer->Received().isEmpty());
            EXPECT_TRUE(ui.startedPrograms.empty());
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, "No firmware tool at " + HomePath() + "FWUpdate/Firmloader, nothing sent");
            EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
            notExecutable.remove();
        }
    }
}

TEST_F(FirmwareUpdateTest, TypeWithoutCommandStartsTheToolWithoutOpeningThePort)
{
    InstallFirmwareTool();
    WriteParameterSet({{"DFUWithoutCMD", "TS1"}});  // a list without its outer commas names TS1
    WritePrinterList({"TS1|NET|NET,127.0.0.1:1"});
    StartWindow();
    window->btnDFUClick();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.startedPrograms.size(), 1u);
}

TEST_F(FirmwareUpdateTest, PortThatCannotBeOpenedShowsTheErrorAndStartsNothing)
{
    InstallFirmwareTool();
    StartWithTypes({"TS1"});
    Select("UNREACHABLE");
    window->btnDFUClick();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith("Open port failed:"));
    EXPECT_TRUE(ui.startedPrograms.empty());
}

TEST_F(FirmwareUpdateTest, DialogFamiliesOpenTheirDialogsInstead)
{
    InstallFirmwareTool();
    WriteParameterSet({{"IsbtnGDL", ",G1,"}});
    StartWithTypes({"G1", "KP"});
    // Read at the click, not at start.
    WriteParameterSet({{"IsbtnGDL", ",G1,"}, {"K31P_DFU", ",KP,"}});
    IniFile::ClearCache();
    DialogRecorder dialogs(AllFunctionDialogs);
    Select("G1");
    window->btnDFUClick();
    Select("KP");
    window->btnDFUClick();
    window->btnDFUClick();
    EXPECT_EQ(dialogs.shown, (QStringList{"TfrmGDL", "TfrmDFU_K31P", "TfrmDFU_K31P"}));
    // The K31P firmware dialog lives on and is shown again.
    EXPECT_EQ(dialogs.shownDialogs[1], dialogs.shownDialogs[2]);
    EXPECT_TRUE(printer->Received().isEmpty());
    EXPECT_TRUE(ui.startedPrograms.empty());
}
