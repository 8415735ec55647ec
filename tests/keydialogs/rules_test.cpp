// The rules of the QA and QB dialogs: protocol change (density range and code-page list), the
// type lists (tear-off limit, hidden language group, fixed protocol, EPL), range corrections of
// what the user types, input filters, and how replies become controls.
#include <QAccessible>
#include <QCheckBox>
#include <QKeyEvent>

#include "FormParaSet_QA.h"
#include "FormParaSet_QB.h"
#include "IniTexts.h"
#include "PrinterCMD.h"
#include "keydialog_support.h"

namespace keydialogs {
namespace {

using KeyDialogRules = KeyDialogTest;

// Expected state after one protocol index is chosen. The rows belong to a dialog, not to the
// protocol alone: index 2 gives 31 density entries in QA but 16 in QB.
struct ProtocolCase {
    int index;
    int densityCount;
    const char* densitySelected;
    int codePageCount;     // 47 K1, 21 K2, 29 K3
    const char* codePage;  // the printer's own again on its own language, else the first
};

// Both dialogs are walked through every protocol while the printer keeps its own. The qa printer
// runs TSPL with 850, so only index 0 brings back Multilingual(850) and the other two fall to the
// first entry; the qb printer runs ZPL with 1252, so there it is index 1 that keeps its page.
TEST_F(KeyDialogRules, ProtocolChangeSetsDensityRangeAndCodePageList)
{
    const struct {
        const char* className;
        const char* type;
        const char* profile;  // qa: runs TSPL with 850; qb: runs ZPL with 1252
        std::vector<ProtocolCase> cases;
    } dialogs[] = {
        {"T_frmParaSet_QA", "QAE", "qa.profile", {{0, 16, "7", 47, "Multilingual(850)"}, {1, 31, "15", 21, "USA(USA)"}, {2, 31, "15", 29, "USA(USA)"}}},
        {"T_frmParaSet_QB", "QB", "qb.profile", {{0, 16, "7", 47, "USA(USA)"}, {1, 31, "15", 21, "Latin(1252)"}, {2, 16, "7", 29, "USA(USA)"}}},
    };
    for (const auto& d : dialogs) {
        // CurPrinterType is a global the dialog depends on, so it has to be set before Show.
        CurPrinterType = QString::fromLatin1(d.type);
        StartPrinter(d.profile);
        T_frmParaSet_TextKey* frame = Show<T_frmParaSet_TextKey>(QString::fromLatin1(d.className));
        ASSERT_TRUE(frame && frame->ReadSucceeded()) << d.className;
        // The detour below counts modulo 3, so the list must have exactly three entries before the
        // loop starts; a mismatch ends the test here instead of filling it with follow-up
        // failures.
        ASSERT_EQ(frame->cmbProtocol->count(), 3) << d.className;
        for (const ProtocolCase& c : d.cases) {
            // Index 0 goes by way of 1, 1 by way of 2, and 2 wraps round to 0, so the detour never
            // lands on the index under test. Qt sends no change signal when the current index is
            // set again.
            frame->cmbProtocol->setCurrentIndex((c.index + 1) % 3);  // away first, so the change is seen
            frame->cmbProtocol->setCurrentIndex(c.index);
            const std::string where = std::string(d.className) + " index " + std::to_string(c.index);
            EXPECT_EQ(frame->cmbDensity->count(), c.densityCount) << where;
            EXPECT_EQ(Combo(frame->cmbDensity), c.densitySelected) << where;
            EXPECT_EQ(frame->cmbCodepage->count(), c.codePageCount) << where;
            EXPECT_EQ(Combo(frame->cmbCodepage), c.codePage) << where;
        }
    }
}

// Each row opens a dialog under another type while the printer stays the same, so a difference
// between two rows of one class can only come from the type. QA and QAE differ in EPL alone; QA
// and QA90 differ in the language group and the tear-off range.
TEST_F(KeyDialogRules, TypeListsShapeTheDialog)
{
    const struct {
        const char* className;
        const char* type;
        bool languageShown;        // "OnlyChinese" hides the code page
        bool protocolEnabled;      // "ProtocolDisable"
        QStringList protocols;     // "QBParaSetProList", "HaveEPL"
        const char* tearOffRange;  // "IsTealOff90"
    } cases[] = {
        {"T_frmParaSet_QA", "QA", true, true, {"TSPL", "ZPL"}, "-120~+120"},
        {"T_frmParaSet_QA", "QA90", false, true, {"TSPL", "ZPL"}, "-90~+90"},
        {"T_frmParaSet_QA", "QAE", true, true, {"TSPL", "ZPL", "EPL"}, "-120~+120"},
        {"T_frmParaSet_QB", "QB", true, true, {"TSPL", "ZPL", "EPL"}, "-120~+120"},
        {"T_frmParaSet_QB", "QBT", true, false, {"TSPL", "ZPL"}, "-120~+120"},
        {"T_frmParaSet_QB", "QBC", false, true, {"TSPL", "ZPL", "EPL"}, "-120~+120"},
    };
    // One printer is enough for all rows, since only the type and the dialog class change between
    // them.
    StartPrinter("qa.profile");
    for (const auto& c : cases) {
        CurPrinterType = QString::fromLatin1(c.type);
        T_frmParaSet_TextKey* frame = Show<T_frmParaSet_TextKey>(QString::fromLatin1(c.className));
        ASSERT_TRUE(frame && frame->ReadSucceeded()) << c.type;
        // isVisible() is true only if the parents are visible too, so this check needs the dialog
        // to be on screen, not merely built.
        EXPECT_EQ(frame->gpbLanguage->isVisible(), c.languageShown) << c.type;
        EXPECT_EQ(frame->cmbProtocol->isEnabled(), c.protocolEnabled) << c.type;
        // The entries are gathered and compared as one list, which checks names, order and count
        // together: a surplus EPL fails as surely as a missing one.
        QStringList items;
        for (int i = 0; i < frame->cmbProtocol->count(); ++i) items.append(frame->cmbProtocol->itemText(i));
        EXPECT_EQ(items, c.protocols) << c.type;
        EXPECT_EQ(frame->Label3->text(), c.tearOffRange) << c.type;
        // The other groups are there whatever the type.
        EXPECT_TRUE(frame->gpbBT->isVisible()) << c.type;
        EXPECT_TRUE(frame->gpbEthernetSetting->isVisible()) << c.type;
    }
}

// A number past a limit becomes the nearest limit, so 150 turns into 120 and -150 into -120. An
// empty edit becomes 0, while a lone minus sign stays. The rows with -90 under QA90 and 17 in an
// address show that a value on the limit or inside it is left alone.
TEST_F(KeyDialogRules, TypedValuesAreCorrectedWhenTheEditIsLeft)
{
    const struct {
        const char* className;
        const char* type;
        const char* edit;
        const char* typed;
        const char* corrected;
    } cases[] = {
        {"T_frmParaSet_QA", "QA", "txtTearOff", "150", "120"},
        {"T_frmParaSet_QA", "QA", "txtTearOff", "-150", "-120"},
        {"T_frmParaSet_QA", "QA", "txtTearOff", "", "0"},
        {"T_frmParaSet_QA", "QA", "txtTearOff", "-", "-"},  // still being typed
        {"T_frmParaSet_QA", "QA90", "txtTearOff", "100", "90"},
        {"T_frmParaSet_QA", "QA90", "txtTearOff", "-100", "-90"},
        {"T_frmParaSet_QA", "QA90", "txtTearOff", "-90", "-90"},
        {"T_frmParaSet_QB", "QB", "txtTearOff", "130", "120"},
        {"T_frmParaSet_QB", "QB", "txtTearOff", "-130", "-120"},
        {"T_frmParaSet_QA", "QA", "txtIP1", "300", "255"},
        {"T_frmParaSet_QA", "QA", "txtGateway4", "", "0"},
        {"T_frmParaSet_QB", "QB", "txtIP1", "300", "255"},
        {"T_frmParaSet_QB", "QB", "txtSubnet2", "256", "255"},
        {"T_frmParaSet_QB", "QB", "txtGateway4", "", "0"},
        {"T_frmParaSet_QB", "QB", "txtIP3", "17", "17"},
    };
    StartPrinter("qa.profile");
    for (const auto& c : cases) {
        // The tear-off limit follows the type, 120 for QA and 90 for QA90, so type and dialog are
        // set up afresh for each row.
        CurPrinterType = QString::fromLatin1(c.type);
        T_frmParaSet_TextKey* frame = Show<T_frmParaSet_TextKey>(QString::fromLatin1(c.className));
        ASSERT_TRUE(frame && frame->ReadSucceeded());
        // The table names its edits as text, and they are looked up by object name. A name that
        // matches no child gives null, which the next line catches before it is used.
        auto* edit = frame->findChild<QLineEdit*>(QString::fromLatin1(c.edit));
        ASSERT_NE(edit, nullptr) << c.edit;
        TypeAndLeave(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), c.corrected) << c.type << " " << c.edit << " " << c.typed;
    }
}

// Correction is for what the user types, not for what the printer holds. Typed under QA90, a value
// beyond -90 would be pulled back to -90; the printer's own -110 must survive display, a pass of
// the focus and the write.
TEST_F(KeyDialogRules, PrinterValuesOutsideTheLimitsGoBackUnchanged)
{
    CurPrinterType = QStringLiteral("QA90");
    StartPrinter("qa.profile", [](virtualprinter::Profile& profile) {
        profile.keys["tear_off"] = "-110";
        profile.keys["bt_name"] = "Front Desk 12";  // wider than the edit and with blanks
        // With the suffix off, the name set above is expected in the edit and in the write exactly
        // as it stands.
        profile.btNameSuffix = false;
    });
    T_frmParaSet_TextKey* frame = Show<T_frmParaSet_TextKey>(QString::fromLatin1("T_frmParaSet_QA"));
    ASSERT_TRUE(frame && frame->ReadSucceeded());
    EXPECT_EQ(frame->txtTearOff->text(), "-110");
    EXPECT_EQ(frame->txtBTName->text(), "Front Desk 12");
    // Only the focus event is sent, without any edit before it, so a correction tied to leaving
    // rather than to typing would show up as -90. sendEvent delivers at once and does not take
    // ownership, so the event can live on the stack.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(frame->txtTearOff, &out);  // passed through without typing
    EXPECT_EQ(frame->txtTearOff->text(), "-110");
    // Opening the dialog has already filled the transcript. Clearing it leaves only what the click
    // on Set causes.
    printer->clearTranscript();
    frame->btnSet->click();
    const Requests sent = Received();
    // The click writes other settings as well, so the two requests are searched for rather than
    // compared with the whole transcript.
    EXPECT_NE(std::find(sent.begin(), sent.end(), Set("tear_off", "-110")), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), Set("bt_name", "Front Desk 12")), sent.end());
}

TEST_F(KeyDialogRules, FiltersHoldForEveryWayTextEnters)
{
    CurPrinterType = QStringLiteral("QB");
    StartPrinter("qb.profile", [](virtualprinter::Profile& profile) {
        profile.keys["bt_name"] = "Front Desk 12";
        profile.btNameSuffix = false;
    });
    T_frmParaSet_TextKey* frame = Show<T_frmParaSet_TextKey>(QString::fromLatin1("T_frmParaSet_QB"));
    ASSERT_TRUE(frame && frame->ReadSucceeded());
    // What the printer reported may be wider than the edit and hold blanks: the user may
    // shorten it, not lengthen it.
    QLineEdit* name = frame->txtBTName;
    // end(false) puts the cursor behind the last character without selecting, so backspace removes
    // just one. The 13 characters become 12, still above the limit of 10 that the table below
    // shows, which is why the 3 is then refused.
    name->end(false);
    name->backspace();
    EXPECT_EQ(name->text(), "Front Desk 1");
    name->insert(QStringLiteral("3"));
    EXPECT_EQ(name->text(), "Front Desk 1");
    // Pasted or dropped text keeps only what may be typed, up to the limit.
    const struct {
        // The edits themselves are held here rather than their names, so the table is only valid
        // while this frame exists.
        QLineEdit* edit;
        const char* inserted;  // into the emptied edit
        const char* result;
    } cases[] = {
        {frame->txtBTName, "Dock 7\"x", "Dock7x"},
        {frame->txtBTName, "ABCDEFGHIJKL", "ABCDEFGHIJ"},
        {frame->txtBTPWD, "12a45", "1245"},
        {frame->txtTearOff, "-1x23", "-123"},
        {frame->txtTearOff, "12345", "1234"},
        {frame->txtIP[0], "-25x59", "255"},  // QB addresses take digits only
    };
    // Unwanted characters are dropped first and the rest is cut afterwards. "-25x59" becomes
    // "2559" and then "255"; cutting to three first would have left only "25".
    for (const auto& c : cases) {
        c.edit->setText(QString());
        // insert() takes the text in one piece, as a paste does, so a filter that looked at key
        // presses alone would let it through.
        c.edit->insert(QString::fromLatin1(c.inserted));
        EXPECT_EQ(c.edit->text(), c.result) << c.edit->objectName().toStdString() << " " << c.inserted;
    }
    // Typing through the edit itself: the refused character never arrives.
    frame->txtBTPWD->setText(QStringLiteral("12"));
    // A line edit inserts the text carried by the event, so the letter has to be given as text
    // besides its key code. The digit sent afterwards shows that the refusal did not block the
    // edit: "12" stays "12" and then becomes "123".
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(frame->txtBTPWD, &letter);
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
    QApplication::sendEvent(frame->txtBTPWD, &digit);
    EXPECT_EQ(frame->txtBTPWD->text(), "123");
}

// Masking is a matter of display only: text() gives the real PIN while the echo mode hides it, and
// the same PIN has to be in the write whether it is shown or not.
TEST_F(KeyDialogRules, PinIsMaskedWithAShowToggleAndGoesBackAsRead)
{
    CurPrinterType = QStringLiteral("QA");
    StartPrinter("qa.profile");
    T_frmParaSet_TextKey* frame = Show<T_frmParaSet_TextKey>(QString::fromLatin1("T_frmParaSet_QA"));
    ASSERT_TRUE(frame && frame->ReadSucceeded());
    auto* toggle = frame->findChild<QCheckBox*>(QStringLiteral("chkShow_txtBTPWD"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(frame->txtBTPWD->text(), "2580");
    EXPECT_EQ(frame->txtBTPWD->echoMode(), QLineEdit::Password);
    EXPECT_EQ(toggle->text(), LangText(QStringLiteral("_ShowPIN")));
    // Two empty texts would also be equal, so the comparison above proves a caption only together
    // with this line.
    EXPECT_FALSE(toggle->text().isEmpty());
    const QLabel* caption = frame->findChild<QLabel*>(QStringLiteral("lblBTPWD"));
    // The buddy link ties the caption to the edit, and a screen reader should hear that caption as
    // the name of the edit, hence the check through the accessibility interface as well.
    EXPECT_EQ(caption->buddy(), frame->txtBTPWD);
    EXPECT_FALSE(caption->text().isEmpty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(frame->txtBTPWD)->text(QAccessible::Name), caption->text());
    toggle->click();
    EXPECT_EQ(frame->txtBTPWD->echoMode(), QLineEdit::Normal);
    printer->clearTranscript();
    // Set is clicked while the PIN is shown in clear, so the write is checked in the state that
    // the toggle changed.
    frame->btnSet->click();
    const Requests sent = Received();
    EXPECT_NE(std::find(sent.begin(), sent.end(), Set("bt_pwd", "2580")), sent.end());
}

// In a Qt dialog, a Return that the edit does not consume can press the default button. Here that
// could write to the printer or close the dialog, so both are ruled out.
TEST_F(KeyDialogRules, EnterInAnEditWritesNothing)
{
    CurPrinterType = QStringLiteral("QA");
    StartPrinter("qa.profile");
    T_frmParaSet_TextKey* frame = Show<T_frmParaSet_TextKey>(QString::fromLatin1("T_frmParaSet_QA"));
    ASSERT_TRUE(frame && frame->ReadSucceeded());
    printer->clearTranscript();
    // One edit of each kind is tried: a number, a name and an address part.
    for (QLineEdit* edit : {frame->txtTearOff, frame->txtBTName, frame->txtIP[0]}) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(edit, &enter);
    }
    EXPECT_TRUE(Received().empty());
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(KeyDialogRules, RepliesBecomeControls)
{
    CurPrinterType = QStringLiteral("QA");
    // The suffix is switched off in the printer because the table below supplies complete names,
    // some with a suffix of their own.
    StartPrinter("qa.profile", [](virtualprinter::Profile& profile) { profile.btNameSuffix = false; });
    T_frmParaSet_TextKey* frame = Show<T_frmParaSet_TextKey>(QString::fromLatin1("T_frmParaSet_QA"));
    ASSERT_TRUE(frame && frame->ReadSucceeded());
    // The Bluetooth name: a hyphen fifth from the end marks the suffix the printer added.
    for (const auto& [reported, shown] : std::vector<std::pair<std::string, const char*>>{
             {"Dock7-3F51", "Dock7"}, {"ab-cdef", "ab"}, {"x-ABCD", "x"}, {"ab-cd", "ab-cd"}, {"-ABCD", "-ABCD"}, {"abcdef", "abcdef"}, {"a-b-c-d", "a-b-c-d"}}) {
        // "Dock7-3F51" has its hyphen fifth from the end and is cut to "Dock7". In "ab-cd" the
        // hyphen is third from the end, so nothing is cut, and in "a-b-c-d" the fifth character
        // from the end is the b. "-ABCD" would leave an empty name and is therefore kept whole.
        printer->setKey("bt_name", reported);
        // ParaReadGDS is called directly here, so the test has to open the port before it and
        // close it after.
        ASSERT_TRUE(OpenPrinterPort());
        frame->ParaReadGDS();
        ClosePrinterPort();
        EXPECT_EQ(frame->txtBTName->text(), shown) << reported;
    }
    // The firmware version picks the cover-close key.
    for (const auto& [version, key] : std::vector<std::pair<std::string, const char*>>{
             {"1.00.12", "platenin_locat"}, {"1.001", "platenin_locat"}, {"1.01.0", "platenin_enter_pause"}, {"V1.00", "platenin_enter_pause"}, {"2.00", "platenin_enter_pause"}}) {
        // The rows fit a comparison of the first characters with "1.00", not of numbers: "1.001"
        // still takes the older key, while "V1.00" does not because of its leading letter.
        printer->setKey("version", version);
        printer->clearTranscript();
        frame->FormShow();
        EXPECT_EQ(frame->CoverCloseKey(), key) << version;
        // The cover-close key depends on the version, so it can only be asked for after the
        // version is known; it is expected as the last request of FormShow.
        EXPECT_EQ(Received().back(), Get(key)) << version;
    }
    // Addresses: four numbers from 0 to 255, or the edits show nothing.
    for (const auto& [reply, first, last] : std::vector<std::tuple<std::string, const char*, const char*>>{
             {"172.16.0.9.", "172", "9"}, {"1.2.3.4", "1", "4"}, {"1.2.3", "", ""}, {"1.2.3.4.5", "", ""}, {"192.168.x.1", "", ""}, {"1..2.3", "", ""}, {"", "", ""}, {"10.1.2.256", "", ""}}) {
        // A good address is read before each reply under test. Without it, empty edits would prove
        // little; with it, a refused reply must actively clear the 10 and the 3 left from before.
        for (const std::string& value : {std::string("10.1.2.3"), reply}) {
            printer->setKey("eth_ip", value);
            ASSERT_TRUE(OpenPrinterPort());
            frame->ParaReadGDS();
            ClosePrinterPort();
        }
        // A trailing dot is accepted, as in "172.16.0.9.". Three or five parts, an empty part, a
        // letter or 256 empty the edits, even when the other parts are good.
        EXPECT_EQ(frame->txtIP[0]->text(), first) << reply;
        EXPECT_EQ(frame->txtIP[3]->text(), last) << reply;
    }
}

// One blank part holds back the whole gateway, so the printer never gets half an address, while
// the IP address and the mask are judged separately and still go out.
TEST_F(KeyDialogRules, AnAddressWithAnEmptyOctetIsNotSent)
{
    CurPrinterType = QStringLiteral("QA");
    StartPrinter("qa.profile");
    T_frmParaSet_TextKey* frame = Show<T_frmParaSet_TextKey>(QString::fromLatin1("T_frmParaSet_QA"));
    ASSERT_TRUE(frame && frame->ReadSucceeded());
    frame->txtGateway[2]->setText(QStringLiteral("  "));
    printer->clearTranscript();
    frame->btnSet->click();
    // The dialog also reads settings back after writing, so the transcript is narrowed to writes
    // before it is searched for the bare key name.
    const Requests sent = Writes(Received());
    EXPECT_NE(std::find(sent.begin(), sent.end(), Set("eth_ip", "192.168.10.55.")), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), Set("eth_mask", "255.255.255.0.")), sent.end());
    for (const std::string& request : sent) EXPECT_EQ(request.find("eth_gateway"), std::string::npos);
}

// An unusable reply to single keys does not fail the read as a whole. The controls concerned stay
// empty and are marked, their keys are left out of the write, and the rest works as usual.
TEST_F(KeyDialogRules, ARepliedNonsenseIsNotReadAndLosesNothingElse)
{
    CurPrinterType = QStringLiteral("QA");
    StartPrinter("qa.profile", [](virtualprinter::Profile& profile) {
        for (const char* key : {"density", "eth_ip", "tear_off", "media_sensor", "heat_adj", "sensor_select"})
            profile.faults.keyFaults[key] = virtualprinter::KeyFault::Garbage;
    });
    T_frmParaSet_TextKey* frame = Show<T_frmParaSet_TextKey>(QString::fromLatin1("T_frmParaSet_QA"));
    ASSERT_TRUE(frame && frame->ReadSucceeded());
    // Shown empty, and said to be so.
    const QString notRead = LangText(QStringLiteral("_NotRead"));
    // The text is pinned to a literal so that the comparisons below cannot pass on an empty
    // string.
    EXPECT_EQ(notRead, "not read");
    for (QComboBox* combo : {frame->cmbDensity, frame->cmbHeatAdj, frame->cmbJudgePaperMode}) {
        // An index of -1 means no selection. Falling back to the first entry would look like a
        // value read from the printer.
        EXPECT_EQ(combo->currentIndex(), -1) << combo->objectName().toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(combo)->text(QAccessible::Description), notRead);
    }
    for (QLineEdit* edit : {frame->txtTearOff, frame->txtIP[0], frame->txtIP[3]}) {
        EXPECT_EQ(edit->text(), "") << edit->objectName().toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Description), notRead);
    }
    EXPECT_EQ(frame->RadioGroup1->itemIndex(), -1);
    EXPECT_EQ(frame->RadioGroup1->accessibleDescription(), notRead);
    // What was read carries no such description.
    EXPECT_EQ(frame->cmbBaudrate->accessibleDescription(), "");
    EXPECT_EQ(frame->txtSubnet[0]->accessibleDescription(), "");
    EXPECT_EQ(frame->g5->accessibleDescription(), "");

    // A change to a setting that was read must not drag the unread ones along: speed goes out as
    // 8, and none of the six garbled keys appears among the writes. eth_ip is left out although
    // mask and gateway are sent.
    frame->cmbPrintSpeed->setCurrentText("8");  // the user changes something else
    printer->clearTranscript();
    frame->btnSet->click();
    // Everything else goes back as the printer reported it; nothing that was not read is sent.
    ExpectRequests(Received(), Requests{
                                   Set("bt_name", "Warehouse"),
                                   Set("bt_pwd", "2580"),
                                   Set("media_power_up", "calibation"),
                                   Set("reprint_after_error", "on"),
                                   Set("code_page", "850"),
                                   Set("eth_dhcp", "off"),
                                   Set("eth_mask", "255.255.255.0."),
                                   Set("eth_gateway", "192.168.10.1."),
                                   Set("speed", "8"),
                                   Set("ppl", "tsc"),
                                   Set("com_baud", "115200"),
                                   Set("com_wordlength", "8"),
                                   Set("com_parity", "none"),
                                   Set("com_stopbits", "1"),
                                   Set("platenin_locat", "on"),
                                   Set("print_mode", "tear"),
                               } + TextKeyReadRequests(false, "platenin_locat") +
                                   Requests{Do("reset_printer")});
    // Exactly one message is expected, and it reports success: the settings left out do not count
    // as failed verification.
    EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText("_ParaSet_VerifiedRestart")});

    // Shown again: the same, not read again.
    frame = Show<T_frmParaSet_TextKey>(QString::fromLatin1("T_frmParaSet_QA"));
    ASSERT_TRUE(frame && frame->ReadSucceeded());
    // The faults are still in place, so the same controls come up empty, while the speed written
    // before now returns from the printer as 8.
    EXPECT_EQ(frame->cmbDensity->currentIndex(), -1);
    EXPECT_EQ(frame->txtTearOff->text(), "");
    EXPECT_EQ(frame->RadioGroup1->itemIndex(), -1);
    EXPECT_EQ(Combo(frame->cmbPrintSpeed), "8");
    EXPECT_EQ(frame->txtSubnet[3]->text(), "0");
}

// Three ways of having no value are tried: no reply at all, an empty reply, and a word that leaves
// the group without a selection. In each case a choice made by the user turns the setting into one
// that is written.
TEST_F(KeyDialogRules, AValueTheUserChoosesForASettingNotReadIsWritten)
{
    CurPrinterType = QStringLiteral("QA");
    StartPrinter("qa.profile", [](virtualprinter::Profile& profile) {
        profile.faults.keyFaults["com_baud"] = virtualprinter::KeyFault::Silent;
        profile.keys["tear_off"] = "";
        profile.keys["media_power_up"] = "feed";
    });
    T_frmParaSet_TextKey* frame = Show<T_frmParaSet_TextKey>(QString::fromLatin1("T_frmParaSet_QA"));
    ASSERT_TRUE(frame && frame->ReadSucceeded());
    EXPECT_EQ(frame->cmbBaudrate->currentIndex(), -1);
    EXPECT_EQ(frame->gpbAutoPosition->itemIndex(), -1);
    frame->cmbBaudrate->setCurrentText("38400");
    TypeAndLeave(frame->txtTearOff, "7");
    frame->gpbAutoPosition->setItemIndex(0);
    // Once a value is chosen, the "not read" description has to go. The list type is spelled out
    // because the pointers have different types, from which a braced list cannot deduce one.
    for (QWidget* control : std::initializer_list<QWidget*>{frame->cmbBaudrate, frame->txtTearOff, frame->gpbAutoPosition})
        EXPECT_EQ(control->accessibleDescription(), "") << control->objectName().toStdString();
    printer->clearTranscript();
    frame->btnSet->click();
    const Requests sent = Received();
    for (const std::string& request : {Set("com_baud", "38400"), Set("tear_off", "7"), Set("media_power_up", "none")})
        EXPECT_NE(std::find(sent.begin(), sent.end(), request), sent.end()) << request;
}

TEST_F(KeyDialogRules, AListLeftWithoutSelectionSendsNothing)
{
    CurPrinterType = QStringLiteral("QB");
    StartPrinter("qb.profile", [](virtualprinter::Profile& profile) {
        // The printer holds "off" but does not say so. The disabled address edits checked below
        // therefore follow from the missing selection, not from DHCP being on.
        profile.keys["eth_dhcp"] = "off";
        for (const char* key : {"eth_dhcp", "print_mode"})
            profile.faults.keyFaults[key] = virtualprinter::KeyFault::Silent;
    });
    T_frmParaSet_TextKey* frame = Show<T_frmParaSet_TextKey>(QString::fromLatin1("T_frmParaSet_QB"));
    ASSERT_TRUE(frame && frame->ReadSucceeded());
    EXPECT_EQ(frame->cmbDHCP->currentIndex(), -1);
    EXPECT_EQ(frame->cmbPrintMode->currentIndex(), -1);
    EXPECT_FALSE(frame->txtIP[0]->isEnabled());
    printer->clearTranscript();
    frame->btnSet->click();
    // back() on an empty list is undefined, so the transcript is checked first.
    ASSERT_FALSE(Received().empty());
    EXPECT_EQ(Received().back(), Do("reset_printer"));
    const Requests sent = Writes(Received());
    // Without a known DHCP state the three addresses are held back along with it, although the
    // printer did not fail on their own keys.
    for (const std::string& request : sent)
        for (const char* key : {"eth_dhcp", "eth_ip", "eth_mask", "eth_gateway", "print_mode"})
            EXPECT_EQ(request.find(key), std::string::npos) << key;
}

}  // namespace
}  // namespace keydialogs
