// After Set the key dialogs read their keys again, before the restart, and compare them with what
// they wrote: "set and verified" only when the printer holds every setting as written; each
// setting it kept otherwise, or did not report, named by its caption; a read-back without answer
// never reported as set. And the dialogs against printers whose keys answer late.
#include <QComboBox>
#include <QLineEdit>
#include <map>
#include <set>
#include <unistd.h>

#include "../paramdialogs/acting_peer.h"
#include "AnswerTiming.h"
#include "FormParaSet_K31P.h"
#include "FormParaSet_QA.h"
#include "FormParaSet_QB.h"
#include "IniTexts.h"
#include "keydialog_support.h"

namespace keydialogs {
namespace {

class KeyReadBack : public KeyDialogTest {
protected:
    void TearDown() override
    {
        dialog.reset();
        acting.reset();
        KeyDialogTest::TearDown();
    }

    // A printer from a shipped profile behind a peer that calls after on each request taken.
    void StartActingPrinter(const char* profileFile, ActingPeer::After after)
    {
        static int counter = 0;
        virtualprinter::Profile profile;
        std::string error;
        ASSERT_TRUE(virtualprinter::LoadProfile(std::string(VIRTUALPRINTER_PROFILE_DIR) + profileFile, profile, error))
            << error;
        CurProtocol = profile.language == "ZPL" ? ProtocolZpl : ProtocolTspl;
        acting.reset();
        StopMemPrinter();
        printer = std::make_unique<virtualprinter::VirtualPrinter>(profile);
        acting = std::make_unique<ActingPeer>(
            *printer, "keydialogs-acting-" + std::to_string(getpid()) + "-" + std::to_string(++counter), after);
        ASSERT_TRUE(acting->registered());
        CurPortString = QString::fromStdString(acting->portString());
        ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    }

    QPushButton* SetButton() const { return dialog->findChild<QPushButton*>(QStringLiteral("btnSet")); }

    std::unique_ptr<ActingPeer> acting;
};

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

bool Sends(const std::vector<uint8_t>& request, const std::string& start)
{
    return std::string(request.begin(), request.end()).rfind(start, 0) == 0;
}

TEST_F(KeyReadBack, SettingsThePrinterKeptAreNamedAndTheDialogStaysOpen)
{
    const std::string density = Prefix + "setval \"density\"";
    const std::string speed = Prefix + "setval \"speed\"";
    const struct {
        const char* name;
        std::vector<std::string> kept;  // setval requests the printer puts back
        QString named;
    } cases[] = {
        {"all_taken", {}, QString()},
        {"density_kept", {density}, LangText("FormParaSet_226_lblDensity")},
        {"density_and_speed_kept", {density, speed}, LangText("FormParaSet_226_lblDensity") + ", " + LangText("FormParaSet_503_lblPrintSpeed")},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        CurPrinterType = QStringLiteral("QA");
        ASSERT_NO_FATAL_FAILURE(StartActingPrinter("qa.profile", [kept = c.kept, density](virtualprinter::VirtualPrinter& p, const std::string&,
                                                                                          const std::vector<uint8_t>& request) {
            for (const std::string& put : kept)
                if (Sends(request, put)) p.setKey(put == density ? "density" : "speed", put == density ? "10" : "6");
        }));
        auto* qa = Show<T_frmParaSet_QA>(QStringLiteral("T_frmParaSet_QA"));
        ASSERT_TRUE(qa && qa->ReadSucceeded()) << c.name;
        qa->cmbDensity->setCurrentText("12");
        qa->cmbPrintSpeed->setCurrentText("8");
        printer->clearTranscript();
        qa->btnSet->click();
        const Requests sent = Received();
        // Read back after the writes and before the restart, which comes last.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), Do("reset_printer")) << c.name;
        ASSERT_EQ(MessageTexts().size(), 1u) << c.name;
        if (c.named.isEmpty()) {
            EXPECT_EQ(MessageTexts()[0], LangText("_ParaSet_VerifiedRestart")) << c.name;
            EXPECT_FALSE(qa->isVisible());
        } else {
            EXPECT_EQ(MessageTexts()[0], LangTextWith("_ParaSet_NotTaken", c.named)) << c.name;
            EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
            EXPECT_TRUE(qa->isVisible()) << c.name;
            EXPECT_EQ(Combo(qa->cmbDensity), "12");
        }
    }
}

TEST_F(KeyReadBack, K31PNamesTheKeyThePrinterKept)
{
    CurPrinterType = QStringLiteral("K31P");
    ASSERT_NO_FATAL_FAILURE(StartActingPrinter(
        "k31p.profile", [](virtualprinter::VirtualPrinter& p, const std::string&, const std::vector<uint8_t>& request) {
            // The backlight key is put back as another program would write it.
            if (std::string(request.begin(), request.end()) == SetKey(414, "\x03")) p.receive(Bytes(SetKey(414, "\x01")));
        }));
    auto* k31p = Show<T_frmParaSet_K31P>(QStringLiteral("T_frmParaSet_K31P"));
    ASSERT_TRUE(k31p && k31p->ReadSucceeded());
    k31p->cmbBackLight->setCurrentText("3");
    k31p->cmbDensity->setCurrentText("4");
    k31p->btnSet->click();
    EXPECT_EQ(MessageTexts(), std::vector<QString>{LangTextWith("_ParaSet_NotTaken", LangText("FormParaSet_K31_lblBackLight"))});
    EXPECT_TRUE(k31p->isVisible());
    EXPECT_EQ(printer->restartCount(), 1);
}

TEST_F(KeyReadBack, SettingsNotReportedAfterTheWriteAreNamedAsNotReadBack)
{
    CurPrinterType = QStringLiteral("QA");
    ASSERT_NO_FATAL_FAILURE(StartActingPrinter(
        "qa.profile", [this](virtualprinter::VirtualPrinter& p, const std::string&, const std::vector<uint8_t>& request) {
            // From the first write on, the printer stops reporting the tear-off position.
            if (Sends(request, Prefix + "setval ")) {
                virtualprinter::Faults faults = p.faults();
                faults.keyFaults["tear_off"] = virtualprinter::KeyFault::Silent;
                p.setFaults(faults);
            }
        }));
    auto* qa = Show<T_frmParaSet_QA>(QStringLiteral("T_frmParaSet_QA"));
    ASSERT_TRUE(qa && qa->ReadSucceeded());
    SetAnswerTimeoutMs(300);  // the silent key costs one deadline
    qa->btnSet->click();
    EXPECT_EQ(MessageTexts(), std::vector<QString>{LangTextWith("_ParaSet_NotReadBack", LangText("FormParaSet_QB_lblTearOff"))});
    EXPECT_TRUE(qa->isVisible());
}

TEST_F(KeyReadBack, AReadBackWithoutAnswerIsNeverReportedAsSet)
{
    const struct {
        const char* className;
        const char* type;
        const char* profile;
    } cases[] = {
        {"T_frmParaSet_QA", "QA", "qa.profile"},
        {"T_frmParaSet_QB", "QB", "qb.profile"},
        // The numbered-key read shows its read error itself, before.
        {"T_frmParaSet_K31P", "K31P", "k31p.profile"},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        CurPrinterType = QString::fromLatin1(c.type);
        StartPrinter(c.profile);
        QDialog* shown = Show<QDialog>(QString::fromLatin1(c.className));
        ASSERT_TRUE(shown && SetButton()->isEnabled()) << c.className;
        SetAnswerTimeoutMs(300);
        // The printer takes the writes and then answers nothing more.
        virtualprinter::Faults silent;
        silent.silence = true;
        printer->setFaults(silent);
        printer->clearTranscript();
        SetButton()->click();
        EXPECT_FALSE(Writes(Received()).empty()) << c.className;
        ASSERT_FALSE(ui.messages.empty()) << c.className;
        const QString last = ui.messages.back().text;
        EXPECT_TRUE(last.startsWith(LangText("_ParaSet_NotVerified").section(QStringLiteral("%s"), 0, 0).trimmed()))
            << c.className << ": " << last.toStdString();
        for (const auto& message : ui.messages) {
            EXPECT_EQ(message.icon, MessageIcon::Error) << c.className;
            EXPECT_FALSE(message.text.contains(LangText("_ParaSet_Verified"))) << c.className;
        }
        EXPECT_FALSE(shown->isVisible()) << c.className;
        SetAnswerTimeoutMs(0);
    }
}

// Every key answering late, as a Bluetooth serial link or a busy printer answers: the dialog
// shows what a quick printer shows, sends the same and verifies it.
TEST_F(KeyReadBack, APrinterAnsweringLateShowsAndSetsWhatAQuickOneDoes)
{
    const struct {
        const char* className;
        const char* type;
        const char* profile;
    } cases[] = {
        {"T_frmParaSet_QA", "QA", "qa.profile"},
        {"T_frmParaSet_K31P", "K31P", "k31p.profile"},
    };
    // The waits end when the printer has answered, as they do outside the tests.
    SetPauseHook({});
    for (const auto& c : cases) {
        std::vector<std::string> shown[2];
        Requests sent[2];
        for (const int delayMs : {0, 120}) {
            ui.messages.clear();
            dialog.reset();
            CurPrinterType = QString::fromLatin1(c.type);
            StartPrinter(c.profile, [delayMs](virtualprinter::Profile& profile) { profile.faults.delayMs = delayMs; });
            QDialog* opened = Show<QDialog>(QString::fromLatin1(c.className));
            ASSERT_TRUE(opened && SetButton()->isEnabled())
                << c.className << " " << delayMs << ": " << (MessageTexts().empty() ? std::string() : MessageTexts()[0].toStdString());
            std::vector<std::string>& lines = shown[delayMs > 0];
            for (QComboBox* combo : opened->findChildren<QComboBox*>())
                lines.push_back(combo->objectName().toStdString() + "=" + combo->currentText().toStdString());
            for (QLineEdit* edit : opened->findChildren<QLineEdit*>())
                lines.push_back(edit->objectName().toStdString() + "=" + edit->text().toStdString());
            printer->clearTranscript();
            SetButton()->click();
            sent[delayMs > 0] = Received();
            EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText("_ParaSet_VerifiedRestart")})
                << c.className << " " << delayMs << ": " << (MessageTexts().empty() ? std::string() : MessageTexts()[0].toStdString());
        }
        EXPECT_EQ(shown[1], shown[0]) << c.className;
        ExpectRequests(sent[1], sent[0]);
    }
}

// One key whose reply comes well after its deadline: that setting is not read and not written,
// nor are the keys asked while the printer was still busy with it (it answers one request at a
// time), and no late reply is ever taken for the answer to a later key.
TEST_F(KeyReadBack, AKeyAnsweringPastItsDeadlineIsNotReadAndShiftsNothing)
{
    const auto shownValues = [](QDialog* shown) {
        std::map<std::string, std::string> values;
        for (QComboBox* combo : shown->findChildren<QComboBox*>())
            values[combo->objectName().toStdString()] = combo->currentText().toStdString();
        for (QLineEdit* edit : shown->findChildren<QLineEdit*>())
            values[edit->objectName().toStdString()] = edit->text().toStdString();
        return values;
    };
    CurPrinterType = QStringLiteral("QA");
    StartPrinter("qa.profile");
    auto* quick = Show<T_frmParaSet_QA>(QStringLiteral("T_frmParaSet_QA"));
    ASSERT_TRUE(quick && quick->ReadSucceeded());
    const std::map<std::string, std::string> expected = shownValues(quick);

    SetPauseHook({});
    SetAnswerTimeoutMs(300);
    StartPrinter("qa.profile", [](virtualprinter::Profile& profile) { profile.faults.lateKeys["density"] = 1200; });
    auto* qa = Show<T_frmParaSet_QA>(QStringLiteral("T_frmParaSet_QA"));
    ASSERT_TRUE(qa && qa->ReadSucceeded());
    EXPECT_EQ(qa->cmbDensity->currentIndex(), -1);
    EXPECT_EQ(qa->cmbDensity->placeholderText(), LangText("_NotRead"));
    std::set<std::string> notRead;
    for (const auto& [control, value] : shownValues(qa)) {
        if (value.empty() && !expected.at(control).empty()) notRead.insert(control);
        if (!value.empty()) EXPECT_EQ(value, expected.at(control)) << control;  // never another key's value
    }
    EXPECT_TRUE(notRead.count("cmbDensity"));
    // Once the printer has caught up, the read goes on with what it answers.
    EXPECT_EQ(qa->txtTearOff->text().toStdString(), expected.at("txtTearOff"));

    printer->clearTranscript();
    qa->btnSet->click();
    for (const std::string& request : Writes(Received())) {
        EXPECT_EQ(request.find("\"density\""), std::string::npos) << request;
        if (notRead.count("cmbDHCP")) EXPECT_EQ(request.find("\"eth_dhcp\""), std::string::npos) << request;
    }
}

}  // namespace
}  // namespace keydialogs
