#include "FormParaSet_V58.h"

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

const std::vector<BlockFieldRow>& V58Rows()
{
    static const std::vector<BlockFieldRow> rows = {
        {.offset = 9, .width = 16, .control = "txtBTName", .encoding = FieldEncoding::TextField, .maxLength = 10,
         .bluetoothOnly = true},
        {.offset = 25, .width = 4, .control = "txtBTPWD", .encoding = FieldEncoding::PinField, .maxLength = 4,
         .bluetoothOnly = true},
        {.offset = 31, .control = "chkSimplePairing", .encoding = FieldEncoding::Tick, .bluetoothOnly = true},
        {.offset = 34, .control = "cmbDensity", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts,
         .items = NumberEntries(0, 15)},
        {.offset = 55, .control = "cmbCodepage", .encoding = FieldEncoding::CodePage,
         .entries = EntrySource::EscCodePages},
        {.offset = 58, .control = "cmbJudgePaperMode", .encoding = FieldEncoding::Position,
         .entries = EntrySource::CaptionKeys,
         .items = {"_PaperType_Receipt", "_PaperType_Label", "_PaperType_BlackMark"}},
        {.offset = 83, .control = "gpbAutoPosition", .encoding = FieldEncoding::OnOff},
        {.offset = 100, .control = "gpbReprintWhenError", .encoding = FieldEncoding::OnOff},
        {.offset = 113, .control = "gpbPrintReprint", .encoding = FieldEncoding::OnOff},
        {.offset = 114, .control = "txtStopPrint", .encoding = FieldEncoding::ByteNumber, .minimum = 0,
         .maximum = 255, .maxLength = 3, .filter = InputFilter::Number},
        {.offset = 130, .width = 2, .control = "cmbHeatAdj", .encoding = FieldEncoding::SignedAdjustment,
         .entries = EntrySource::SignedAdjustment},
        {.offset = 132, .control = "cmbPrintSpeed", .encoding = FieldEncoding::Speed, .entries = EntrySource::Speeds},
    };
    return rows;
}

// The Bluetooth group's caption is the same shared text as in the other Bluetooth dialogs.
const std::vector<CaptionKeyRow> V58Captions = {
    {"gpbBT", "_BTSet"},
    {"lblBTNameLen", "FormParaSet_V24_lblBTNameLen"},
    {"lblBTName", "_BTName"},
    {"lblBTPWD", "_BTPWD"},
    {"lblBTPWDLen", "FormParaSet_226_lblBTPWDLen"},
    {"chkSimplePairing", "FormParaSet_V24_chkSimplePairing"},
    {"lblDensity", "FormParaSet_503_lblDensity"},
    {"gpbReprintWhenError", "FormParaSet_503_gpbReprintWhenError"},
    {"gpbPrintReprint", "FormParaSet_226_gpbPrintReprint"},
    {"gpbAutoPosition", "FormParaSet_503_gpbAutoPosition"},
    {"gpbOther", "FormParaSet_503_gpbOther"},
    {"lblCodepage", "FormParaSet_QB_lblCodepage"},
    {"lblJudgePaperMode", "FormParaSet_503_lblJudgePaperMode"},
    {"lblStopPrint1", "FormParaSet_503_lblStopPrint1"},
    {"lblStopPrint2", "FormParaSet_503_lblStopPrint2"},
    {"lblHeatAdj", "FormParaSet_503_lblHeatAdj"},
    {"lblPrintSpeed", "FormParaSet_503_lblPrintSpeed"},
};

}  // namespace

T_frmParaSet_V58::T_frmParaSet_V58(QWidget* parent) : T_frmParaSet_Frame(parent)
{
    setObjectName(QStringLiteral("T_frmParaSet_V58"));

    AddBluetoothGroup(true);

    NewRadioGroups({"gpbReprintWhenError", "gpbPrintReprint", "gpbAutoPosition"});

    QGridLayout* other = GroupGrid(NewGroup("gpbOther"));
    AddRow(other, "lblDensity", NewCombo("cmbDensity"));
    AddRow(other, "lblCodepage", NewCombo("cmbCodepage"));
    AddRow(other, "lblJudgePaperMode", NewCombo("cmbJudgePaperMode"));
    AddRow(other, "lblHeatAdj", NewCombo("cmbHeatAdj"));
    AddRow(other, "lblPrintSpeed", NewCombo("cmbPrintSpeed"));
    AddRowWithTrailingLabel(other, "lblStopPrint1", NewEdit("txtStopPrint"), "lblStopPrint2");

    SetLayout(V58Rows(), V58Captions);
}

void T_frmParaSet_V58::ModelShowSteps()
{
    bluetoothEnabled_ = TypeListedEnclosed(CurPrinterType, ParameterSetValue(QStringLiteral("W72WithBT")));
    // Without Bluetooth the group goes; the layout moves the rest up and shortens the dialog.
    if (QWidget* group = Control(QStringLiteral("gpbBT"))) group->setVisible(bluetoothEnabled_);
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_V58)
