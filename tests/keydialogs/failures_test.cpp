// What goes wrong: a port that does not open, a printer that stays silent, a Bluetooth PIN of
// the wrong length, a numbered key that answers nonsense. Nothing of what the printer holds is
// overwritten by values it never reported.
#include "FormParaSet_K31P.h"
#include "FormParaSet_QA.h"
#include "FormParaSet_QB.h"
#include "PrinterCMD.h"
#include "keydialog_support.h"
#include "IniTexts.h"

namespace keydialogs {
namespace {

using KeyDialogFailures = KeyDialogTest;

const struct {
    const char* className;
    const char* type;
    const char* profile;
} AllDialogs[] = {
    {"T_frmParaSet_QA", "QA", "qa.profile"},
    {"T_frmParaSet_QB", "QB", "qb.profile"},
    {"T_frmParaSet_K31P", "K31P", "k31p.profile"},
};

QPushButton* SetButton(QDialog* dialog) { return dialog->findChild<QPushButton*>(QStringLiteral("btnSet")); }

TEST_F(KeyDialogFailures, APortThatDoesNotOpenShowsTheErrorAndSendsNothing)
{
    for (const auto& d : AllDialogs) {
        ui.messages.clear();
        CurPrinterType = QString::fromLatin1(d.type);
        StartPrinter(d.profile);
        CurPortString = QStringLiteral("MEM,no-printer-here");
        QDialog* shown = Show<QDialog>(QString::fromLatin1(d.className));
        ASSERT_NE(shown, nullptr) << d.className;
        ASSERT_EQ(ui.messages.size(), 1u) << d.className;
        EXPECT_TRUE(ui.messages[0].text.startsWith(LangText("_Err_OpenPort") + u':')) << d.className;
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
        EXPECT_FALSE(SetButton(shown)->isEnabled()) << d.className;
        SetButton(shown)->click();
        EXPECT_TRUE(Received().empty()) << d.className;
        EXPECT_EQ(ui.messages.size(), 1u) << d.className;
    }
}

TEST_F(KeyDialogFailures, ASilentPrinterIsReportedAndNothingIsStored)
{
    for (const auto& d : AllDialogs) {
        ui.messages.clear();
        CurPrinterType = QString::fromLatin1(d.type);
        StartPrinter(d.profile, [](virtualprinter::Profile& profile) { profile.faults.silence = true; });
        QDialog* shown = Show<QDialog>(QString::fromLatin1(d.className));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText("_Err_ReadData")}) << d.className;
        EXPECT_FALSE(SetButton(shown)->isEnabled()) << d.className;
        // Reading stops at once instead of asking every key of a printer that answers none.
        const Requests asked = Received();
        if (QString::fromLatin1(d.className) == "T_frmParaSet_K31P")
            EXPECT_EQ(asked, (Requests{GetKey(203, 1)}));
        else
            EXPECT_EQ(asked, (Requests{Get("version"), Get("ppl")}));
        printer->clearTranscript();
        SetButton(shown)->click();
        EXPECT_TRUE(Received().empty()) << d.className;
        EXPECT_EQ(printer->restartCount(), 0);
    }
}

TEST_F(KeyDialogFailures, APinOfTheWrongLengthKeepsTheDialogOpenAndSendsNothing)
{
    for (const char* className : {"T_frmParaSet_QA", "T_frmParaSet_QB"}) {
        for (const auto& [mac, pin] : std::vector<std::pair<std::string, QString>>{
                 {"DC:0D:30:7A:3F:51", "123"}, {"DC:0D:30:7A:3F:51", " 12 "}, {"", ""}}) {
            ui.messages.clear();
            CurPrinterType = QStringLiteral("QA");
            // Without Bluetooth the PIN is not read, and the check still applies.
            StartPrinter("qa.profile", [&](virtualprinter::Profile& profile) { profile.keys["bt_mac"] = mac; });
            auto* frame = Show<T_frmParaSet_KeyFrame>(QString::fromLatin1(className));
            ASSERT_TRUE(frame && frame->ReadSucceeded());
            if (!mac.empty()) frame->txtBTPWD->setText(pin);
            EXPECT_EQ(frame->txtBTPWD->text(), pin);
            printer->clearTranscript();
            frame->btnSet->click();
            EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText("_Err_BTPWD_Len")}) << className;
            EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
            EXPECT_TRUE(Received().empty()) << className;
            EXPECT_TRUE(frame->isVisible()) << className;
        }
    }
}

TEST_F(KeyDialogFailures, AStoreWhosePortFailsStillRestartsAndReportsAsTheK31PDoes)
{
    CurPrinterType = QStringLiteral("K31P");
    StartPrinter("k31p.profile");
    auto* k31p = Show<T_frmParaSet_K31P>(QStringLiteral("T_frmParaSet_K31P"));
    ASSERT_TRUE(k31p && k31p->ReadSucceeded());
    CurPortString = QStringLiteral("MEM,no-printer-here");
    k31p->btnSet->click();
    // The failed opens are shown; the restart request is tried and the message comes all the same.
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(LangText("_Err_OpenPort") + u':'));
    EXPECT_TRUE(ui.messages[1].text.startsWith(LangText("_Err_OpenPort") + u':'));
    EXPECT_EQ(ui.messages[2].text, LangText("msgSRP"));
    EXPECT_EQ(Received().size(), 6u);  // the reads of the showing only
}

TEST_F(KeyDialogFailures, AQAStoreWhosePortFailsSendsNothingAndCloses)
{
    CurPrinterType = QStringLiteral("QA");
    StartPrinter("qa.profile");
    auto* qa = Show<T_frmParaSet_QA>(QStringLiteral("T_frmParaSet_QA"));
    ASSERT_TRUE(qa && qa->ReadSucceeded());
    printer->clearTranscript();
    CurPortString = QStringLiteral("MEM,no-printer-here");
    qa->btnSet->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(LangText("_Err_OpenPort") + u':'));
    EXPECT_TRUE(Received().empty());
    EXPECT_FALSE(qa->isVisible());
}

TEST_F(KeyDialogFailures, K31PNumberedKeyNonsenseKeepsTheDefaultsAndTheRest)
{
    CurPrinterType = QStringLiteral("K31P");
    StartPrinter("k31p.profile", [](virtualprinter::Profile& profile) {
        profile.faults.numberedKeyFaults[203] = virtualprinter::KeyFault::Garbage;
        profile.faults.numberedKeyFaults[208] = virtualprinter::KeyFault::Garbage;
    });
    auto* k31p = Show<T_frmParaSet_K31P>(QStringLiteral("T_frmParaSet_K31P"));
    ASSERT_TRUE(k31p && k31p->ReadSucceeded());
    EXPECT_EQ(Combo(k31p->cmbDensity), "0");       // byte 0xEE stands for no entry
    EXPECT_EQ(k31p->txtPrintToStop->text(), "0");  // 0xEEEE is no position from -99 to 99
    EXPECT_EQ(Combo(k31p->cmbPrintSpeed), "7");
    EXPECT_EQ(Combo(k31p->cmbBackLight), "1");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(KeyDialogFailures, K31PASilentKeyEndsTheReadingWithTheLaterControlsAtTheirDefaults)
{
    CurPrinterType = QStringLiteral("K31P");
    StartPrinter("k31p.profile", [](virtualprinter::Profile& profile) {
        profile.faults.numberedKeyFaults[108] = virtualprinter::KeyFault::Silent;
    });
    auto* k31p = Show<T_frmParaSet_K31P>(QStringLiteral("T_frmParaSet_K31P"));
    ASSERT_NE(k31p, nullptr);
    EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText("_Err_ReadData")});
    EXPECT_EQ(Received(), (Requests{GetKey(203, 1), GetKey(202, 1), GetKey(108, 1)}));
    EXPECT_EQ(Combo(k31p->cmbDensity), "9");
    EXPECT_EQ(Combo(k31p->cmbPrintSpeed), "7");
    EXPECT_EQ(Combo(k31p->cmbBaudRate), "4800");
    EXPECT_EQ(Combo(k31p->cmbBuzzerSound), "0");
    EXPECT_EQ(k31p->txtPrintToStop->text(), "0");
    EXPECT_FALSE(k31p->btnSet->isEnabled());
}

TEST(CutterPosition, TravelsAsTheSixteenBitPatternOfOneBelowForNegatives)
{
    const struct {
        int position;
        uint16_t stored;
    } cases[] = {{-5, 65530}, {0, 0}, {99, 99}, {1, 1}, {-1, 65534}, {-99, 65436}};
    for (const auto& c : cases) {
        EXPECT_EQ(CutterPositionToWire(c.position), c.stored) << c.position;
        EXPECT_EQ(CutterPositionFromWire(c.stored), c.position) << c.stored;
    }
    EXPECT_EQ(CutterPositionFromWire(65535), 0);
}

TEST_F(KeyDialogFailures, K31PCutterPositionIsKeptWithinItsRangeWhenLeft)
{
    CurPrinterType = QStringLiteral("K31P");
    StartPrinter("k31p.profile");
    auto* k31p = Show<T_frmParaSet_K31P>(QStringLiteral("T_frmParaSet_K31P"));
    ASSERT_TRUE(k31p && k31p->ReadSucceeded());
    for (const auto& [typed, corrected] : std::vector<std::pair<QString, QString>>{
             {"", "0"}, {"100", "99"}, {"999", "99"}, {"-100", "-99"}, {"-99", "-99"}, {"42", "42"}}) {
        TypeAndLeave(k31p->txtPrintToStop, typed);
        EXPECT_EQ(k31p->txtPrintToStop->text(), corrected) << typed.toStdString();
    }
}

}  // namespace
}  // namespace keydialogs
