// What goes wrong: a port that does not open, a printer that stays silent, a Bluetooth PIN of
// the wrong length, a numbered key that answers nonsense. Nothing of what the printer holds is
// overwritten by values it never reported.
#include <QThread>
#include <QComboBox>
#include <QLineEdit>

#include "Configuration.h"
#include "FormParaSet_K31P.h"
#include "FormParaSet_QA.h"
#include "FormParaSet_QB.h"
#include "KeySettings.h"
#include "PrinterCMD.h"
#include "RadioGroup.h"
#include <set>

#include "keydialog_support.h"
#include "IniTexts.h"

namespace keydialogs {
namespace {

using KeyDialogFailures = KeyDialogTest;

// The loops over this table set the type, start the printer from the profile and then open the
// class. The QB dialog is covered here under its own type; the PIN test below opens it under QA.
const struct {
    const char* className;
    const char* type;
    const char* profile;
} AllDialogs[] = {
    {"T_frmParaSet_QA", "QA", "qa.profile"},
    {"T_frmParaSet_QB", "QB", "qb.profile"},
    {"T_frmParaSet_K31P", "K31P", "k31p.profile"},
};

// Found by object name because the dialogs are handled as plain QDialog here; the result is null
// if there is no such button.
QPushButton* SetButton(QDialog* dialog) { return dialog->findChild<QPushButton*>(QStringLiteral("btnSet")); }

TEST_F(KeyDialogFailures, APortThatDoesNotOpenShowsTheErrorAndSendsNothing)
{
    for (const auto& d : AllDialogs) {
        ui.messages.clear();
        CurPrinterType = QString::fromLatin1(d.type);
        StartPrinter(d.profile);
        // Set after the printer is started, so the dialog is pointed at a port that does not exist
        // while a working printer stands by. Its empty transcript then proves that nothing was
        // sent elsewhere.
        CurPortString = QStringLiteral("MEM,no-printer-here");
        QDialog* shown = Show<QDialog>(QString::fromLatin1(d.className));
        ASSERT_NE(shown, nullptr) << d.className;
        ASSERT_EQ(ui.messages.size(), 1u) << d.className;
        // Just the beginning is compared, since the details of the failure follow the colon.
        EXPECT_TRUE(ui.messages[0].text.startsWith(LangText("_Err_OpenPort") + u':')) << d.className;
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
        EXPECT_FALSE(SetButton(shown)->isEnabled()) << d.className;
        // Qt ignores click() on a disabled button, so neither a request nor a second message may
        // follow.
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
        // The port opens and takes requests but no answer comes, which has to lead to the read
        // error and not to the open error of the test above.
        StartPrinter(d.profile, [](virtualprinter::Profile& profile) { profile.faults.silence = true; });
        QDialog* shown = Show<QDialog>(QString::fromLatin1(d.className));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText("_Err_ReadData")}) << d.className;
        EXPECT_FALSE(SetButton(shown)->isEnabled()) << d.className;
        // Reading stops at once instead of asking every key of a printer that answers none.
        const Requests asked = Received();
        if (QString::fromLatin1(d.className) == "T_frmParaSet_K31P")
            EXPECT_EQ(asked, (Requests{GetKey(203, 1), GetKey(202, 1)}));
        else
            EXPECT_EQ(asked, (Requests{Get("version"), Get("ppl")}));
        // Drops the two read requests, so that whatever is received after the click would come
        // from Set.
        printer->clearTranscript();
        SetButton(shown)->click();
        EXPECT_TRUE(Received().empty()) << d.className;
        EXPECT_EQ(printer->restartCount(), 0);
    }
}

TEST_F(KeyDialogFailures, APinOfTheWrongLengthKeepsTheDialogOpenAndSendsNothing)
{
    for (const char* className : {"T_frmParaSet_QA", "T_frmParaSet_QB"}) {
        // The second PIN is four characters long but has two without its blanks. It is refused
        // like "123", so the blanks do not count towards the length.
        for (const QString& pin : {QStringLiteral("123"), QStringLiteral(" 12 ")}) {
            ui.messages.clear();
            CurPrinterType = QStringLiteral("QA");
            StartPrinter("qa.profile");
            auto* frame = Show<T_frmParaSet_TextKey>(QString::fromLatin1(className));
            ASSERT_TRUE(frame && frame->ReadSucceeded());
            frame->txtBTPWD->setText(pin);
            // Shows that the edit took the text unchanged; the refusal that follows therefore
            // comes from the check behind Set and not from the field.
            EXPECT_EQ(frame->txtBTPWD->text(), pin);
            printer->clearTranscript();
            frame->btnSet->click();
            EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText("_Err_BTPWD_Len")}) << className;
            EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
            EXPECT_TRUE(Received().empty()) << className;
            // The dialog stays open so that the PIN can be corrected, unlike the failed port of a
            // QA store, which closes it.
            EXPECT_TRUE(frame->isVisible()) << className;
        }
    }
}

TEST_F(KeyDialogFailures, WithoutABluetoothAddressNoPinIsDemandedAndNoneWritten)
{
    for (const bool silent : {false, true}) {
        ui.messages.clear();
        CurPrinterType = QStringLiteral("QB");
        StartPrinter("qb.profile", [&](virtualprinter::Profile& profile) {
            profile.keys["bt_mac"] = "";
            if (silent) profile.faults.keyFaults["bt_mac"] = virtualprinter::KeyFault::Silent;
        });
        auto* frame = Show<T_frmParaSet_TextKey>(QStringLiteral("T_frmParaSet_QB"));
        ASSERT_TRUE(frame && frame->ReadSucceeded());
        EXPECT_EQ(frame->txtBTName->text(), "");
        EXPECT_EQ(frame->txtBTPWD->accessibleDescription(), LangText("_NotRead"));
        printer->clearTranscript();
        frame->btnSet->click();
        // Nothing of Bluetooth was written, so nothing of it needs to come back.
        EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText("_ParaSet_VerifiedRestart")}) << silent;
        EXPECT_FALSE(frame->isVisible());
        const Requests sent = Received();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), Do("reset_printer"));
        for (const std::string& request : sent) {
            EXPECT_EQ(request.find("bt_name"), std::string::npos) << silent;
            EXPECT_EQ(request.find("bt_pwd"), std::string::npos) << silent;
        }
    }
}

// The printer is reached before anything is sent: a port that no longer opens is said once, and
// the dialog stays open with what the user chose, to be set again.
TEST_F(KeyDialogFailures, AStoreWhosePortFailsSendsNothingAndSaysSoOnce)
{
    for (const auto& d : AllDialogs) {
        ui.messages.clear();
        CurPrinterType = QString::fromLatin1(d.type);
        StartPrinter(d.profile);
        QDialog* shown = Show<QDialog>(QString::fromLatin1(d.className));
        ASSERT_TRUE(shown && SetButton(shown)->isEnabled()) << d.className;
        printer->clearTranscript();
        CurPortString = QStringLiteral("MEM,no-printer-here");
        SetButton(shown)->click();
        ASSERT_EQ(ui.messages.size(), 1u) << d.className;
        EXPECT_TRUE(ui.messages[0].text.startsWith(LangText("_Err_OpenPort") + u':')) << d.className;
        EXPECT_TRUE(Received().empty()) << d.className;
        EXPECT_EQ(printer->restartCount(), 0) << d.className;
        EXPECT_TRUE(shown->isVisible()) << d.className;
    }
}

TEST_F(KeyDialogFailures, K31PKeysThatAnswerNonsenseOrNothingAreNotReadAndNotWritten)
{
    const struct {
        std::vector<uint16_t> garbage;
        std::vector<uint16_t> silent;
        std::vector<const char*> empty;  // the controls left empty
    } cases[] = {
        {{203, 208}, {}, {"cmbDensity", "txtPrintToStop"}},  // 0xEE, 0xEEEE
        {{}, {108}, {"cmbBaudRate"}},
        {{}, {203}, {"cmbDensity"}},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        CurPrinterType = QStringLiteral("K31P");
        StartPrinter("k31p.profile", [&](virtualprinter::Profile& profile) {
            for (uint16_t key : c.garbage) profile.faults.numberedKeyFaults[key] = virtualprinter::KeyFault::Garbage;
            for (uint16_t key : c.silent) profile.faults.numberedKeyFaults[key] = virtualprinter::KeyFault::Silent;
        });
        auto* k31p = Show<T_frmParaSet_K31P>(QStringLiteral("T_frmParaSet_K31P"));
        ASSERT_TRUE(k31p && k31p->ReadSucceeded());
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(Received().size(), 6u);  // every key is asked
        std::set<QString> shownEmpty;
        for (QComboBox* combo : k31p->findChildren<QComboBox*>())
            if (combo->currentIndex() < 0) shownEmpty.insert(combo->objectName());
        if (k31p->txtPrintToStop->text().isEmpty()) shownEmpty.insert(QStringLiteral("txtPrintToStop"));
        std::set<QString> wanted;
        for (const char* name : c.empty) {
            wanted.insert(QString::fromLatin1(name));
            EXPECT_EQ(k31p->findChild<QWidget*>(QString::fromLatin1(name))->accessibleDescription(), LangText("_NotRead"));
        }
        EXPECT_EQ(shownEmpty, wanted);
        EXPECT_EQ(k31p->cmbBackLight->accessibleDescription(), "");

        k31p->cmbBackLight->setCurrentText("3");
        printer->clearTranscript();
        k31p->btnSet->click();
        Requests expected;
        const std::vector<std::pair<uint16_t, std::string>> frames = {
            {203, "\x09"}, {202, "\x07"}, {108, "\x03"}, {404, "\x02"}, {414, "\x03"}, {208, "\xFA\xFF"}};
        for (const auto& [number, value] : frames) {
            const bool notRead = std::count(c.garbage.begin(), c.garbage.end(), number) + std::count(c.silent.begin(), c.silent.end(), number) > 0;
            if (!notRead) expected.push_back(SetKey(number, value));
        }
        // The keys not read are not written, so their read-back proves nothing missing.
        ExpectRequests(Received(), expected + K31PReadRequests() + Requests{Do("reset_printer")});
        EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText("_ParaSet_VerifiedRestart")});
    }
}

TEST(CutterPosition, TravelsAsTheSixteenBitPatternOfOneBelowForNegatives)
{
    const struct {
        int position;
        // Negatives are lowered by one and then stored in 16 bits: -5 becomes -6, which is 65536 -
        // 6 = 65530, and -99 becomes -100, which is 65436. Zero and positive values are stored as
        // they are.
        uint16_t stored;
    } cases[] = {{-5, 65530}, {0, 0}, {99, 99}, {1, 1}, {-1, 65534}, {-99, 65436}};
    for (const auto& c : cases) {
        EXPECT_EQ(CutterPositionToWire(c.position), c.stored) << c.position;
        EXPECT_EQ(CutterPositionFromWire(c.stored), c.position) << c.stored;
    }
    // 65535 is -1 in 16 bits and undoing the shift gives 0. It thus reads back as 0, although 0
    // itself is written as 0.
    EXPECT_EQ(CutterPositionFromWire(65535), 0);
}

TEST_F(KeyDialogFailures, K31PCutterPositionIsKeptWithinItsRangeWhenLeft)
{
    CurPrinterType = QStringLiteral("K31P");
    StartPrinter("k31p.profile");
    auto* k31p = Show<T_frmParaSet_K31P>(QStringLiteral("T_frmParaSet_K31P"));
    ASSERT_TRUE(k31p && k31p->ReadSucceeded());
    // Values outside -99 to 99 go to the nearer limit, so -100 becomes -99, and an empty field
    // becomes 0. The limits themselves stay unchanged.
    for (const auto& [typed, corrected] : std::vector<std::pair<QString, QString>>{
             {"", "0"}, {"100", "99"}, {"999", "99"}, {"-100", "-99"}, {"-99", "-99"}, {"42", "42"}}) {
        TypeAndLeave(k31p->txtPrintToStop, typed);
        EXPECT_EQ(k31p->txtPrintToStop->text(), corrected) << typed.toStdString();
    }
}

}  // namespace
}  // namespace keydialogs

namespace keydialogs {
namespace {

// What a key dialog shows after its read: every list with its entries and choice, every edit,
// every group's choice, and whether Set is on.
std::vector<std::string> Shown(QDialog* shown)
{
    std::vector<std::string> lines;
    // Two dialogs of one class list their children in the same order, so the lines of two showings
    // can be compared one by one. A combo box without a choice appears with index -1.
    for (QComboBox* combo : shown->findChildren<QComboBox*>()) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items.append(combo->itemText(i));
        lines.push_back(QStringLiteral("%1 [%2] %3").arg(combo->objectName(), items.join(u'|')).arg(combo->currentIndex()).toStdString());
    }
    for (QLineEdit* edit : shown->findChildren<QLineEdit*>())
        lines.push_back(QStringLiteral("%1 \"%2\"").arg(edit->objectName(), edit->text()).toStdString());
    for (RadioGroup* group : shown->findChildren<RadioGroup*>())
        lines.push_back(QStringLiteral("%1 %2").arg(group->objectName()).arg(group->itemIndex()).toStdString());
    lines.push_back(SetButton(shown)->isEnabled() ? "Set on" : "Set off");
    return lines;
}

using KeyDialogReadAhead = KeyDialogTest;

// The main window starts the read of a QA or QB dialog before it builds the window. The dialog
// then shows, says and sends exactly what its own read at show would have.
TEST_F(KeyDialogReadAhead, AReadStartedBeforeTheWindowIsBuiltShowsWhatTheReadAtShowShows)
{
    struct Case {
        const char* name;
        const char* className;
        const char* type;
        const char* profile;
        const char* language;  // interface language section
        std::function<void(virtualprinter::Profile&)> adjust;
        bool portOpens;
        bool message;  // the read ends in a message
    };
    const auto someEmptySomeGarbage = [](virtualprinter::Profile& profile) {
        profile.faults.keyFaults["density"] = virtualprinter::KeyFault::Garbage;
        profile.faults.keyFaults["eth_ip"] = virtualprinter::KeyFault::Empty;
        profile.faults.keyFaults["bt_mac"] = virtualprinter::KeyFault::Empty;
    };
    // Silence on these two keys is enough: they are the first ones asked, and two missing answers
    // end the read.
    const auto silent = [](virtualprinter::Profile& profile) {
        for (const char* key : {"version", "ppl"}) profile.faults.keyFaults[key] = virtualprinter::KeyFault::Silent;
    };
    const Case cases[] = {
        {"QA answering everything", "T_frmParaSet_QA", "QA", "qa.profile", "1033", {}, true, false},
        {"QA in Chinese, some keys empty or garbage", "T_frmParaSet_QA", "QA", "qa.profile", "2052", someEmptySomeGarbage, true, false},
        {"QB answering everything", "T_frmParaSet_QB", "QB", "qb.profile", "1033", {}, true, false},
        {"QA silent", "T_frmParaSet_QA", "QA", "qa.profile", "1033", silent, true, true},
        {"QB whose port does not open", "T_frmParaSet_QB", "QB", "qb.profile", "1033", {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurPrinterType = QString::fromLatin1(c.type);
        SetLanguageSection(QString::fromLatin1(c.language));
        std::vector<std::string> shown[2];
        Requests requests[2];
        std::vector<QString> messages[2];
        // The flag doubles as the array index: 0 holds the dialog's own read, 1 the read started
        // ahead.
        for (const bool readAhead : {false, true}) {
            ui.messages.clear();
            // The previous dialog goes before the next printer starts, so each run begins with a
            // new dialog and a new transcript.
            dialog.reset();
            StartPrinter(c.profile, c.adjust);
            // Changed before the read ahead starts, so that both kinds of read meet the same port.
            if (!c.portOpens) CurPortString = QStringLiteral("MEM,no-printer-here");
            if (readAhead) StartKeyReadAhead(QString::fromLatin1(c.className));
            QDialog* opened = Show<QDialog>(QString::fromLatin1(c.className));
            ASSERT_NE(opened, nullptr);
            shown[readAhead] = Shown(opened);
            requests[readAhead] = Received();
            messages[readAhead] = MessageTexts();
        }
        EXPECT_EQ(shown[1], shown[0]);
        // The requests are taken after the showing, so a dialog that ignored the early read and
        // asked again would show up here as twice the requests.
        ExpectRequests(requests[1], requests[0]);
        EXPECT_EQ(messages[1], messages[0]);
        EXPECT_EQ(messages[0].size(), c.message ? 1u : 0u);
        // The read is taken once; a second showing asks the printer itself.
        EXPECT_FALSE(TakeKeyReadAhead(c.className == std::string("T_frmParaSet_QA") ? QAKeyModel : QBKeyModel));
    }
    // Other dialogs start no read.
    StartPrinter("k31p.profile");
    StartKeyReadAhead(QStringLiteral("T_frmParaSet_K31P"));
    EXPECT_TRUE(Received().empty());
}

// A read whose dialog never takes it (the dialog was not built, or closed before its showing)
// must be over before the window thread uses the port again: two threads on one port mix up
// the replies.
TEST_F(KeyDialogReadAhead, AReadNotTakenIsOverOnceEnded)
{
    // The delay makes the answers slow, so the read is likely still under way when it is ended.
    CurPrinterType = QStringLiteral("QA");
    StartPrinter("qa.profile", [](virtualprinter::Profile& profile) { profile.faults.delayMs = 5; });
    StartKeyReadAhead(QStringLiteral("T_frmParaSet_QA"));
    // Must not return while the read still uses the port; the transcript taken right after it is
    // treated as final.
    EndKeyReadAhead();
    const Requests asked = Received();
    ASSERT_FALSE(asked.empty());
    // Six times the answer delay, enough for a read still running to send another request and be
    // noticed.
    QThread::msleep(30);
    EXPECT_EQ(Received().size(), asked.size());  // nothing asked after the end
    // The ended read is gone as well: its values are not kept for a dialog opened later.
    EXPECT_FALSE(TakeKeyReadAhead(QAKeyModel));
    EndKeyReadAhead();  // none pending: returns at once
}

}  // namespace
}  // namespace keydialogs
