/*
 * Builds the V58 parameter dialog from a Bluetooth group, three yes/no settings and one group with
 * all other print settings. As in the V24 dialog, the controls are created first and then tied to
 * block rows and captions by name in SetLayout. ModelShowSteps removes the Bluetooth group from
 * view when its rows do not apply.
 */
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
    // The code page stands among the other settings because this dialog has no language group,
    // which is also why ModelShowSteps has no step for Chinese-only types.
    AddRow(other, "lblCodepage", NewCombo("cmbCodepage"));
    AddRow(other, "lblJudgePaperMode", NewCombo("cmbJudgePaperMode"));
    AddRow(other, "lblHeatAdj", NewCombo("cmbHeatAdj"));
    AddRow(other, "lblPrintSpeed", NewCombo("cmbPrintSpeed"));
    // The stop position shares the grid of this group, while the V24 dialog gives it a grid of its
    // own.
    AddRowWithTrailingLabel(other, "lblStopPrint1", NewEdit("txtStopPrint"), "lblStopPrint2");

    SetLayout(V58LayoutRows(), V58Captions);
}

void T_frmParaSet_V58::ModelShowSteps()
{
    // The object name set in the constructor is the key for this question, so renaming the dialog
    // affects the answer. The result goes to the frame's member as well as to the visibility
    // below, and a later call with Bluetooth available shows the group again.
    bluetoothEnabled_ = BluetoothRowsApply(objectName());
    // Without Bluetooth the group goes; the layout moves the rest up and shortens the dialog.
    if (QWidget* group = Control(QStringLiteral("gpbBT"))) group->setVisible(bluetoothEnabled_);
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_V58)
