/*
 * Builds the settings form in the constructor and passes its rows and captions to SetLayout, with
 * a PIN check and restart set up last. ModelShowSteps then decides per printer type which controls
 * can be used. Two separate answers are involved: the Bluetooth flag governs the name and PIN
 * edits, a type list from the parameter settings governs the protocol box.
 */
#include "FormParaSet_X26.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "DialogFactory.h"
#include "RadioGroup.h"
#include "IniTexts.h"
#include "mdlGlobal.h"
#include "TypeFunctions.h"

namespace {

// The PIN lies inside the name field: the name row comes first and zero-fills 10..25, then the
// PIN row writes 20..23. Nine name characters end by byte 18, so byte 19 stays 0 and the name
// read stops there.
const std::vector<CaptionKeyRow> X26Captions = {
    {"gpbBT", "_BTSet"},
    {"lblBTNameLen", "FormParaSet_V24_lblBTNameLen"},
    {"lblBTName", "_BTName"},
    {"lblBTPWD", "_BTPWD"},
    {"lblBTPWDLen", "FormParaSet_226_lblBTPWDLen"},
    {"lblProtocolType", "FormParaSet_TMR_lblProtocolType"},
    {"lblDensity", "FormParaSet_226_lblDensity"},
    {"gpbAutoPosition", "FormParaSet_226_gpbAutoPosition"},
    {"gpbOther", "FormParaSet_226_gpbOther"},
    {"lblJudgePaperMode", "FormParaSet_226_lblJudgePaperMode"},
    {"lblHeatAdj", "FormParaSet_503_lblHeatAdj"},
    {"lblPrintSpeed", "FormParaSet_503_lblPrintSpeed"},
    {"gpbLanguage", "FormParaSet_TMR_gpbLanguage"},
    {"lblInternationalCharacter", "FormParaSet_TMR_lblInternationalCharacter"},
    {"lblCodepage", "FormParaSet_TMR_lblCodepage"},
    {"Label1", "FormParaSet_TMR_lblCodepage"},
};

}  // namespace

T_frmParaSet_X26::T_frmParaSet_X26(QWidget* parent) : T_frmParaSet_Frame(parent)
{
    setObjectName(QStringLiteral("T_frmParaSet_X26"));

    AddBluetoothGroup(false);

    AddRow(NewGrid(), "lblProtocolType", NewCombo("cmbProtocolType"));
    NewRadioGroup("gpbAutoPosition");

    QGridLayout* other = GroupGrid(NewGroup("gpbOther"));
    AddRow(other, "lblDensity", NewCombo("cmbDensity"));
    AddRow(other, "lblJudgePaperMode", NewCombo("cmbJudgePaperMode"));
    AddRow(other, "lblHeatAdj", NewCombo("cmbHeatAdj"));
    AddRow(other, "lblPrintSpeed", NewCombo("cmbPrintSpeed"));

    QGridLayout* language = GroupGrid(NewGroup("gpbLanguage"));
    AddRow(language, "lblInternationalCharacter", NewCombo("cmbInternationalCharacter"));
    AddRow(language, "lblCodepage", NewCombo("cmbCodepage"));
    // Label1 takes the same caption key as lblCodepage, so the two rows carry the same text and
    // differ only in their control names.
    AddRow(language, "Label1", NewCombo("ComboBox1"));

    SetLayout(X26LayoutRows(), X26Captions);
    // Four is the width of the PIN field, bytes 20..23 of the image.
    SetPinCheckAndRestart(4);
}

void T_frmParaSet_X26::ModelShowSteps()
{
    // The lookup goes by the object name set in the constructor, so changing that name changes
    // what is asked for here. Only the two edits below follow the flag, not the whole group.
    bluetoothEnabled_ = BluetoothRowsApply(objectName());
    for (const char* name : {"txtBTName", "txtBTPWD"})
        if (QWidget* control = Control(QString::fromLatin1(name))) control->setEnabled(bluetoothEnabled_);
    // The protocol box does not depend on bluetoothEnabled_: a type without Bluetooth can still
    // offer it.
    const bool protocol =
        TypeListedEnclosed(CurPrinterType, ParameterSetValue(QStringLiteral("X26_ParameterSetting_WithProtocol")));
    if (QWidget* control = Control(QStringLiteral("cmbProtocolType"))) control->setEnabled(protocol);
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_X26)
