/*
 * Builds the V24 parameter dialog from a Bluetooth group, three yes/no settings, the other print
 * settings, a language group and the stop position. The constructor creates the controls and then
 * passes the block rows and captions that name them to SetLayout. ModelShowSteps later decides
 * whether the Bluetooth fields can be edited and whether the language group is shown.
 */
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

// Most keys are borrowed from other dialogs, so changing one of those texts changes it here as
// well.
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
    // The name is more than a label: ModelShowSteps passes it to BluetoothRowsApply to find out
    // whether the Bluetooth rows count.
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

    // The rows and captions find controls by name, so this follows the creation of the last
    // control.
    SetLayout(V24LayoutRows(), V24Captions);
    SetPinCheckAndRestart(4);
}

void T_frmParaSet_V24::ModelShowSteps()
{
    // The answer is kept in a member inherited from the frame, not just used here. Without
    // Bluetooth the fields are greyed but the group stays visible, whereas the V58 dialog hides
    // the whole group.
    bluetoothEnabled_ = BluetoothRowsApply(objectName());
    for (const char* name : {"txtBTName", "txtBTPWD", "chkSimplePairing"})
        if (QWidget* control = Control(QString::fromLatin1(name))) control->setEnabled(bluetoothEnabled_);
    // Chinese-only printers have no language choice.
    HideLanguageGroupForOnlyChinese();
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_V24)
