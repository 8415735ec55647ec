// One read-and-write round trip per dialog against the virtual printer: every request of the
// showing and of Set with its read-back before the restart, in order and byte for byte, and "set and verified";
// then the dialog shown again shows what was stored.
#include "FormParaSet_K31P.h"
#include "FormParaSet_QA.h"
#include "FormParaSet_QB.h"
#include "keydialog_support.h"
#include "IniTexts.h"

namespace keydialogs {
namespace {

using KeyDialogRoundTrip = KeyDialogTest;

// The transcript is checked twice, after the showing and after Set, with a clear in between. Each
// list therefore has to match from its first request, and an extra or reordered request fails at
// its index.
TEST_F(KeyDialogRoundTrip, QAReadsChangesAndStoresEverySettingInOrder)
{
    CurPrinterType = QStringLiteral("QA");
    StartPrinter("qa.profile");
    // The printer type and the running printer have to be in place first, because showing the
    // dialog already reads the settings through the binding.
    auto* qa = Show<T_frmParaSet_QA>(QStringLiteral("T_frmParaSet_QA"));
    ASSERT_NE(qa, nullptr);
    ASSERT_TRUE(qa->ReadSucceeded());
    // Without a ribbon the list has no sw_ribbon read. The match also proves that showing the
    // dialog writes nothing, as a setval would appear as an extra request.
    ExpectRequests(Received(), TextKeyReadRequests(false, "platenin_locat"));

    // What the profile reports, as shown.
    EXPECT_EQ(qa->txtBTName->text(), "Warehouse");  // reported with "-3F51"
    EXPECT_EQ(qa->txtBTPWD->text(), "2580");
    EXPECT_EQ(qa->gpbAutoPosition->itemIndex(), 1);
    EXPECT_EQ(qa->gpbReprintWhenError->itemIndex(), 1);
    EXPECT_EQ(qa->cmbJudgePaperMode->currentIndex(), 0);
    EXPECT_EQ(Combo(qa->cmbProtocol), "TSPL");  // "tsc"
    // Sixteen entries are the densities 0 to 15 of TSPL. The list depends on the language, which
    // is why its length is checked along with the value.
    EXPECT_EQ(qa->cmbDensity->count(), 16);
    EXPECT_EQ(Combo(qa->cmbDensity), "10");
    EXPECT_EQ(Combo(qa->cmbDHCP), "OFF");
    EXPECT_EQ(qa->txtIP[3]->text(), "55");
    // The address boxes can be edited because DHCP is reported as OFF. The QB test covers the
    // opposite case.
    EXPECT_TRUE(qa->txtIP[3]->isEnabled());
    EXPECT_EQ(qa->txtSubnet[0]->text(), "255");
    EXPECT_EQ(qa->txtGateway[3]->text(), "1");
    EXPECT_EQ(Combo(qa->cmbHeatAdj), "5");
    EXPECT_EQ(Combo(qa->cmbPrintSpeed), "6");
    EXPECT_EQ(Combo(qa->cmbCodepage), "Multilingual(850)");
    EXPECT_EQ(Combo(qa->cmbBaudrate), "115200");
    EXPECT_EQ(Combo(qa->cmbParity), "NONE");
    EXPECT_EQ(qa->cmbPrintMode->currentIndex(), 0);
    EXPECT_EQ(qa->txtTearOff->text(), "-12");
    EXPECT_EQ(qa->RadioGroup1->itemIndex(), 1);
    EXPECT_EQ(qa->g5->itemIndex(), 1);
    EXPECT_EQ(qa->Label3->text(), "-120~+120");

    // The user changes every setting.
    qa->txtBTName->setText("Dock7");
    // The edits from here on differ from the values the profile reported, so a setting that was
    // not stored cannot pass unnoticed in the second showing.
    qa->txtBTPWD->setText("1357");
    qa->gpbAutoPosition->setItemIndex(0);
    qa->gpbReprintWhenError->setItemIndex(0);
    qa->cmbJudgePaperMode->setCurrentIndex(1);  // black mark: the sensor follows
    // The test does not set this group itself. The "reflective" sent for sensor_select below comes
    // from this coupling to the paper mode.
    EXPECT_EQ(qa->RadioGroup1->itemIndex(), 0);
    qa->cmbProtocol->setCurrentIndex(1);  // ZPL: density 0..30 and code-page list K2
    EXPECT_EQ(qa->cmbDensity->count(), 31);
    // The language switch discards the 10 read from the printer and selects 15, so a density
    // picked before the switch would be lost.
    EXPECT_EQ(Combo(qa->cmbDensity), "15");
    // 24 exists only in the 0 to 30 list, so this has to come after the switch to ZPL.
    qa->cmbDensity->setCurrentText("24");
    qa->cmbCodepage->setCurrentText("Latin(1252)");
    // The focus-out event is what tells the dialog that the user has finished with the box. The
    // modified flag is set by hand in the helper because QLineEdit::setText clears it.
    TypeAndLeave(qa->txtIP[3], "77");
    qa->cmbHeatAdj->setCurrentText("-5");
    qa->cmbPrintSpeed->setCurrentText("9");
    qa->cmbBaudrate->setCurrentText("38400");
    qa->cmbDataBits->setCurrentText("7");
    qa->cmbParity->setCurrentText("ODD");
    qa->cmbStopBits->setCurrentText("2");
    qa->g5->setItemIndex(0);
    // Entry 2 is sent as "cutter". The QB test covers entry 1, which is sent as "peel".
    qa->cmbPrintMode->setCurrentIndex(2);
    TypeAndLeave(qa->txtTearOff, "-30");
    // Drops the reads of the showing, so that the list below starts with the first write.
    printer->clearTranscript();
    qa->btnSet->click();

    // The read-back is the same sequence as the showing and has to end before reset_printer.
    // Values are sent in the printer's form: Latin(1252) becomes 1252, ODD becomes odd, and the
    // four address boxes are joined with a dot after each, giving 192.168.10.77. with a trailing
    // dot. The address keys are present because DHCP is off.
    ExpectRequests(Received(), Requests{
                                   Set("bt_name", "Dock7"),
                                   Set("bt_pwd", "1357"),
                                   Set("media_power_up", "none"),
                                   Set("reprint_after_error", "off"),
                                   Set("code_page", "1252"),
                                   Set("media_sensor", "black mark"),
                                   Set("density", "24"),
                                   Set("eth_dhcp", "off"),
                                   Set("eth_ip", "192.168.10.77."),
                                   Set("eth_mask", "255.255.255.0."),
                                   Set("eth_gateway", "192.168.10.1."),
                                   Set("heat_adj", "-5"),
                                   Set("speed", "9"),
                                   Set("ppl", "zpl"),
                                   Set("com_baud", "38400"),
                                   Set("com_wordlength", "7"),
                                   Set("com_parity", "odd"),
                                   Set("com_stopbits", "2"),
                                   Set("sensor_select", "reflective"),
                                   Set("platenin_locat", "off"),
                                   Set("print_mode", "cutter"),
                                   Set("tear_off", "-30"),
                               } + TextKeyReadRequests(false, "platenin_locat") +
                                   Requests{Do("reset_printer")});
    EXPECT_EQ(printer->restartCount(), 1);
    EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText("_ParaSet_VerifiedRestart")});
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Information);
    // The closed dialog still belongs to the fixture, so qa stays valid until the next Show
    // replaces it.
    EXPECT_EQ(qa->result(), QDialog::Accepted);

    // Shown again, the dialog shows what the printer stored.
    CurProtocol = ProtocolZpl;
    // Show destroys the previous dialog, so qa has to be assigned again. The printer object is the
    // same one, which is how the stored values survive.
    qa = Show<T_frmParaSet_QA>(QStringLiteral("T_frmParaSet_QA"));
    ASSERT_TRUE(qa && qa->ReadSucceeded());
    EXPECT_EQ(qa->txtBTName->text(), "Dock7");
    EXPECT_EQ(qa->txtBTPWD->text(), "1357");
    EXPECT_EQ(Combo(qa->cmbProtocol), "ZPL");
    EXPECT_EQ(qa->cmbDensity->count(), 31);
    EXPECT_EQ(Combo(qa->cmbDensity), "24");
    EXPECT_EQ(Combo(qa->cmbCodepage), "Latin(1252)");
    EXPECT_EQ(qa->txtIP[3]->text(), "77");
    EXPECT_EQ(qa->cmbPrintMode->currentIndex(), 2);
    EXPECT_EQ(qa->txtTearOff->text(), "-30");
    EXPECT_EQ(qa->g5->itemIndex(), 0);
    EXPECT_EQ(qa->RadioGroup1->itemIndex(), 0);
}

// Differs from the QA test in three ways: ppl is the first write instead of a later one, the
// ribbon key is read and written, and DHCP being on leaves out the address writes.
TEST_F(KeyDialogRoundTrip, QBSendsTheLanguageFirstAndNoAddressWithDhcp)
{
    CurPrinterType = QStringLiteral("QB");
    StartPrinter("qb.profile");
    auto* qb = Show<T_frmParaSet_QB>(QStringLiteral("T_frmParaSet_QB"));
    ASSERT_NE(qb, nullptr);
    ASSERT_TRUE(qb->ReadSucceeded());
    // The ribbon adds the sw_ribbon read after media_power_up, and the last read asks for this
    // printer's own cover-close key.
    ExpectRequests(Received(), TextKeyReadRequests(true, "platenin_enter_pause"));

    EXPECT_EQ(qb->txtBTName->text(), "Dock3");
    EXPECT_EQ(qb->gpbPrintType->itemIndex(), 1);  // ribbon on
    EXPECT_EQ(qb->gpbAutoPosition->itemIndex(), 0);
    EXPECT_EQ(Combo(qb->cmbProtocol), "ZPL");
    EXPECT_EQ(qb->cmbProtocol->count(), 3);  // with EPL
    EXPECT_EQ(qb->cmbDensity->count(), 31);
    EXPECT_EQ(Combo(qb->cmbDensity), "22");
    EXPECT_EQ(Combo(qb->cmbDHCP), "ON");
    // With DHCP on the boxes are locked, yet they still show the address the printer reported.
    EXPECT_FALSE(qb->txtIP[0]->isEnabled());
    EXPECT_EQ(qb->txtIP[0]->text(), "10");
    EXPECT_EQ(Combo(qb->cmbCodepage), "Latin(1252)");
    EXPECT_EQ(qb->cmbJudgePaperMode->currentIndex(), 1);
    EXPECT_EQ(qb->cmbPrintMode->currentIndex(), 1);
    EXPECT_EQ(Combo(qb->cmbParity), "EVEN");
    EXPECT_EQ(qb->RadioGroup1->itemIndex(), 0);
    EXPECT_EQ(qb->g5->itemIndex(), 1);
    EXPECT_EQ(qb->CoverCloseKey(), "platenin_enter_pause");

    // The reported density 22 does not fit the TSPL range, and the switch selects 7. The test
    // leaves it there, so the 7 written below is the dialog's own choice.
    qb->cmbProtocol->setCurrentIndex(0);  // TSPL: density 0..15 with 7, list K1
    EXPECT_EQ(qb->cmbDensity->count(), 16);
    EXPECT_EQ(Combo(qb->cmbDensity), "7");
    // The two languages list code page 1252 under different names, LatinI here and Latin for ZPL.
    // Both are sent as 1252.
    qb->cmbCodepage->setCurrentText("LatinI(1252)");
    qb->gpbPrintType->setItemIndex(0);
    qb->cmbJudgePaperMode->setCurrentIndex(2);
    TypeAndLeave(qb->txtTearOff, "15");
    printer->clearTranscript();
    qb->btnSet->click();

    // Settings the user left alone, such as bt_name and speed, are written too. The address keys
    // are missing from the writes only; the read-back still asks for them.
    ExpectRequests(Received(), Requests{
                                   Set("ppl", "tsc"),
                                   Set("bt_name", "Dock3"),
                                   Set("bt_pwd", "0000"),
                                   Set("media_power_up", "none"),
                                   Set("sw_ribbon", "off"),
                                   Set("reprint_after_error", "off"),
                                   Set("code_page", "1252"),
                                   Set("media_sensor", "continuous"),
                                   Set("density", "7"),
                                   Set("eth_dhcp", "on"),
                                   Set("heat_adj", "-10"),
                                   Set("speed", "8"),
                                   Set("com_baud", "9600"),
                                   Set("com_wordlength", "7"),
                                   Set("com_parity", "even"),
                                   Set("com_stopbits", "2"),
                                   Set("sensor_select", "reflective"),
                                   Set("platenin_enter_pause", "on"),
                                   Set("print_mode", "peel"),
                                   Set("tear_off", "15"),
                               } + TextKeyReadRequests(true, "platenin_enter_pause") +
                                   Requests{Do("reset_printer")});
    EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText("_ParaSet_VerifiedRestart")});
    // The virtual printer's language follows the stored ppl value, "tsc" being TSPL.
    EXPECT_EQ(printer->language(), "TSPL");
    EXPECT_EQ(printer->restartCount(), 1);

    // StartPrinter set CurProtocol from the profile, so it is moved to the language just stored
    // before the dialog opens again.
    CurProtocol = ProtocolTspl;
    qb = Show<T_frmParaSet_QB>(QStringLiteral("T_frmParaSet_QB"));
    ASSERT_TRUE(qb && qb->ReadSucceeded());
    EXPECT_EQ(Combo(qb->cmbProtocol), "TSPL");
    EXPECT_EQ(qb->cmbDensity->count(), 16);
    EXPECT_EQ(Combo(qb->cmbDensity), "7");
    EXPECT_EQ(Combo(qb->cmbCodepage), "LatinI(1252)");
    EXPECT_EQ(qb->gpbPrintType->itemIndex(), 0);
    EXPECT_EQ(qb->cmbJudgePaperMode->currentIndex(), 2);
    EXPECT_EQ(qb->txtTearOff->text(), "15");
}

// These settings travel as binary frames: the key number low byte first, then a length byte and
// the value. Key 203 with density 15 ends in CB 00 01 0F.
TEST_F(KeyDialogRoundTrip, K31PReadsAndStoresTheSixNumberedKeys)
{
    CurPrinterType = QStringLiteral("K31P");
    StartPrinter("k31p.profile");
    auto* k31p = Show<T_frmParaSet_K31P>(QStringLiteral("T_frmParaSet_K31P"));
    ASSERT_NE(k31p, nullptr);
    ASSERT_TRUE(k31p->ReadSucceeded());
    ExpectRequests(Received(), K31PReadRequests());
    EXPECT_EQ(Combo(k31p->cmbDensity), "9");
    EXPECT_EQ(Combo(k31p->cmbPrintSpeed), "7");  // byte 7 is entry 2
    EXPECT_EQ(k31p->cmbPrintSpeed->currentIndex(), 2);
    EXPECT_EQ(Combo(k31p->cmbBaudRate), "38400");
    EXPECT_EQ(Combo(k31p->cmbBuzzerSound), "2");
    EXPECT_EQ(Combo(k31p->cmbBackLight), "1");
    // A negative value is stored as 65535 minus its size, so -5 is 65530 and not the two's
    // complement 65531.
    EXPECT_EQ(k31p->txtPrintToStop->text(), "-5");  // stored as 65530

    k31p->cmbDensity->setCurrentText("15");
    k31p->cmbPrintSpeed->setCurrentText("10");
    k31p->cmbBaudRate->setCurrentText("115200");
    k31p->cmbBuzzerSound->setCurrentText("0");
    k31p->cmbBackLight->setCurrentText("3");
    TypeAndLeave(k31p->txtPrintToStop, "-12");
    printer->clearTranscript();
    k31p->btnSet->click();

    // Density and speed are sent as the number itself, so speed 10 is 0A, while 115200 baud is
    // sent as code 5. The buzzer's zero byte needs an explicit length, since a "\0" literal would
    // convert to an empty string. The position -12 is 65535 - 12 = 65523, or FFF3, sent as F3 FF.
    ExpectRequests(Received(), Requests{SetKey(203, "\x0F"), SetKey(202, "\x0A"), SetKey(108, "\x05"),
                                        SetKey(404, std::string(1, '\0')), SetKey(414, "\x03"), SetKey(208, "\xF3\xFF")} +
                                   K31PReadRequests() + Requests{Do("reset_printer")});
    // Stops the test when no message was recorded, as the next lines index the first one.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, LangText("_ParaSet_VerifiedRestart"));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(printer->restartCount(), 1);

    k31p = Show<T_frmParaSet_K31P>(QStringLiteral("T_frmParaSet_K31P"));
    ASSERT_TRUE(k31p && k31p->ReadSucceeded());
    EXPECT_EQ(Combo(k31p->cmbDensity), "15");
    EXPECT_EQ(Combo(k31p->cmbPrintSpeed), "10");
    EXPECT_EQ(Combo(k31p->cmbBaudRate), "115200");
    EXPECT_EQ(Combo(k31p->cmbBuzzerSound), "0");
    EXPECT_EQ(Combo(k31p->cmbBackLight), "3");
    // Getting -12 back shows that reading and writing use the same negative form; a mismatch
    // between them would shift the value by one.
    EXPECT_EQ(k31p->txtPrintToStop->text(), "-12");
}

}  // namespace
}  // namespace keydialogs
