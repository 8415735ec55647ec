#include "FormParaSet_V24.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "DialogFactory.h"
#include "RadioGroup.h"
#include "IniTexts.h"
#include "mdlGlobal.h"

namespace {

const std::vector<BlockFieldRow>& V24Rows()
{
    static const std::vector<BlockFieldRow> rows = {
        {.offset = 20, .width = 4, .control = "txtBTPWD", .encoding = FieldEncoding::PinField, .maxLength = 4,
         .filter = InputFilter::BluetoothPin, .bluetoothOnly = true},
        {.offset = 34, .control = "cmbDensity", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts,
         .items = NumberEntries(0, 15)},
        {.offset = 55, .control = "cmbCodepage", .encoding = FieldEncoding::CodePage,
         .entries = EntrySource::EscCodePages},
        {.offset = 56, .control = "cmbInternationalCharacter", .encoding = FieldEncoding::CharacterSet,
         .entries = EntrySource::CharacterSets},
        {.offset = 58, .control = "cmbJudgePaperMode", .encoding = FieldEncoding::Position,
         .entries = EntrySource::CaptionKeys, .items = {"_PaperType_Receipt", "_PaperType_Label"}},
        {.offset = 83, .control = "gpbAutoPosition", .encoding = FieldEncoding::OnOff},
        {.offset = 100, .control = "gpbReprintWhenError", .encoding = FieldEncoding::OnOff},
        {.offset = 113, .control = "gpbPrintReprint", .encoding = FieldEncoding::OnOff},
        {.offset = 114, .control = "txtStopPrint", .encoding = FieldEncoding::ByteNumber, .minimum = 0,
         .maximum = 255, .maxLength = 3, .filter = InputFilter::Number},
        {.offset = 130, .width = 2, .control = "cmbHeatAdj", .encoding = FieldEncoding::SignedAdjustment,
         .entries = EntrySource::SignedAdjustment},
        {.offset = 132, .control = "cmbPrintSpeed", .encoding = FieldEncoding::Speed, .entries = EntrySource::Texts,
         .items = {"2", "3", "4"}},
        {.offset = 162, .control = "chkSimplePairing", .encoding = FieldEncoding::Tick, .bluetoothOnly = true},
        {.offset = 199, .width = 16, .control = "txtBTName", .encoding = FieldEncoding::TextField, .maxLength = 10,
         .filter = InputFilter::BluetoothName, .bluetoothOnly = true},
    };
    return rows;
}

const std::vector<CaptionKeyRow> V24Captions = {
    {"gpbBT", "_BTSet"},
    {"lblBTNameLen", "FormParaSet_V24_lblBTNameLen"},
    {"lblBTName", "_BTName"},
    {"lblBTPWD", "_BTPWD"},
    {"lblBTPWDLen", "FormParaSet_226_lblBTPWDLen"},
    {"chkSimplePairing", "FormParaSet_V24_chkSimplePairing"},
    {"gpbReprintWhenError", "FormParaSet_226_gpbReprintWhenError"},
    {"gpbPrintReprint", "FormParaSet_226_gpbPrintReprint"},
    {"lblDensity", "FormParaSet_226_lblDensity"},
    {"gpbAutoPosition", "FormParaSet_226_gpbAutoPosition"},
    {"gpbOther", "FormParaSet_226_gpbOther"},
    {"lblJudgePaperMode", "FormParaSet_226_lblJudgePaperMode"},
    {"lblStopPrint1", "FormParaSet_226_lblStopPrint1"},
    {"lblStopPrint2", "FormParaSet_226_lblStopPrint2"},
    {"lblHeatAdj", "FormParaSet_503_lblHeatAdj"},
    {"lblPrintSpeed", "FormParaSet_503_lblPrintSpeed"},
    {"gpbLanguage", "FormParaSet_TMR_gpbLanguage"},
    {"lblInternationalCharacter", "FormParaSet_TMR_lblInternationalCharacter"},
    {"lblCodepage", "FormParaSet_TMR_lblCodepage"},
};

}  // namespace

T_frmParaSet_V24::T_frmParaSet_V24(QWidget* parent) : T_frmParaSet_Frame(parent)
{
    setObjectName(QStringLiteral("T_frmParaSet_V24"));

    AddBluetoothGroup(true);

    NewRadioGroups({"gpbReprintWhenError", "gpbPrintReprint", "gpbAutoPosition"});

    QGridLayout* other = GroupGrid(NewGroup("gpbOther"));
    AddRow(other, "lblDensity", NewCombo("cmbDensity"));
    AddRow(other, "lblJudgePaperMode", NewCombo("cmbJudgePaperMode"));
    AddRow(other, "lblHeatAdj", NewCombo("cmbHeatAdj"));
    AddRow(other, "lblPrintSpeed", NewCombo("cmbPrintSpeed"));

    QGridLayout* language = GroupGrid(NewGroup("gpbLanguage"));
    AddRow(language, "lblInternationalCharacter", NewCombo("cmbInternationalCharacter"));
    AddRow(language, "lblCodepage", NewCombo("cmbCodepage"));

    AddRowWithTrailingLabel(NewGrid(), "lblStopPrint1", NewEdit("txtStopPrint"), "lblStopPrint2");

    SetLayout(V24Rows(), V24Captions);
    SetPinCheckAndRestart(4);
}

void T_frmParaSet_V24::ModelShowSteps()
{
    bluetoothEnabled_ = TypeListedEnclosed(CurPrinterType, ParameterSetValue(QStringLiteral("W72WithBT")));
    for (const char* name : {"txtBTName", "txtBTPWD", "chkSimplePairing"})
        if (QWidget* control = Control(QString::fromLatin1(name))) control->setEnabled(bluetoothEnabled_);
    // Chinese-only printers have no language choice.
    HideLanguageGroupForOnlyChinese();
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_V24)
