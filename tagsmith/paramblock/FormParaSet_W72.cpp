/*
 * Builds the settings form in the constructor by control name and passes its rows and captions to
 * SetLayout; the other methods find the controls again by those names. ModelShowSteps only records
 * whether Bluetooth applies, in bluetoothEnabled_, and AfterRead turns that flag into enabled or
 * disabled controls. The detect mode box governs the two reprint groups, on a change of its index
 * and after each SplitSetting.
 */
#include "FormParaSet_W72.h"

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

const std::vector<CaptionKeyRow> W72Captions = {
    {"gpbBT", "_BTSet"},
    {"lblBTNameLen", "FormParaSet_V24_lblBTNameLen"},
    {"lblBTName", "_BTName"},
    {"lblBTPWD", "_BTPWD"},
    {"lblBTPWDLen", "FormParaSet_226_lblBTPWDLen"},
    {"chkSimplePairing", "FormParaSet_V24_chkSimplePairing"},
    {"lblDensity", "FormParaSet_K31_lblDensity"},
    {"lblCodepage", "FormParaSet_K31_lblCodepage"},
    {"lblDetectMode", "FormParaSet_W72_lblDetectMode"},
    {"gpbReprintWhenError", "FormParaSet_K31_gpbReprintWhenError"},
    {"gpbPrintReprint", "FormParaSet_K31_gpbPrintReprint"},
    {"lblPrintToStop", "FormParaSet_K31_lblPrintToStop"},
    {"lblVOrigin", "FormParaSet_K31_lblVOrigin"},
    {"lblHOrigin", "FormParaSet_K31_lblHOrigin"},
    {"lblHeatAdj", "FormParaSet_503_lblHeatAdj"},
    {"lblPrintSpeed", "FormParaSet_503_lblPrintSpeed"},
    {"lblStopPrint1", "FormParaSet_K31_lblStopPrint1"},
    {"lblStopPrint2", "FormParaSet_K31_lblStopPrint2"},
};

}  // namespace

T_frmParaSet_W72::T_frmParaSet_W72(QWidget* parent) : T_frmParaSet_Frame(parent)
{
    setObjectName(QStringLiteral("T_frmParaSet_W72"));

    QGridLayout* lists = AddOriginsGrid();
    AddRow(lists, "lblDensity", NewCombo("cmbDensity"));
    AddRow(lists, "lblCodepage", NewCombo("cmbCodepage"));
    AddRow(lists, "lblDetectMode", NewCombo("cmbDetectMode"));
    AddRow(lists, "lblPrintSpeed", NewCombo("cmbPrintSpeed"));
    AddRow(lists, "lblHeatAdj", NewCombo("cmbHeatAdj"));

    NewRadioGroups({"gpbReprintWhenError", "gpbPrintReprint"});

    AddRowWithTrailingLabel(NewGrid(), "lblStopPrint1", NewEdit("txtStopPrint"), "lblStopPrint2");

    AddBluetoothGroup(true);

    SetLayout(W72LayoutRows(), W72Captions);

    auto* detectMode = findChild<QComboBox*>(QStringLiteral("cmbDetectMode"));
    connect(detectMode, &QComboBox::currentIndexChanged, this, [this] { cmbDetectModeChange(); });
}

void T_frmParaSet_W72::ModelShowSteps()
{
    bluetoothEnabled_ = BluetoothRowsApply(objectName());
}

void T_frmParaSet_W72::SplitSetting()
{
    // The handler is called directly after the base step because currentIndexChanged is not
    // emitted when the index stays the same; the groups would then keep an earlier state.
    T_frmParaSet_Frame::SplitSetting();
    cmbDetectModeChange();
}

void T_frmParaSet_W72::AfterRead()
{
    // The group and everything in it follow the flag.
    if (QWidget* group = Control(QStringLiteral("gpbBT"))) {
        group->setEnabled(bluetoothEnabled_);
        // Each child is set as well: a child that was disabled explicitly stays disabled when only
        // its parent is enabled.
        for (QWidget* child : group->findChildren<QWidget*>()) child->setEnabled(bluetoothEnabled_);
    }
}

void T_frmParaSet_W72::cmbDetectModeChange()
{
    auto* detectMode = findChild<QComboBox*>(QStringLiteral("cmbDetectMode"));
    // Index 0 disables the groups. A box without a selection has index -1 and so leaves them
    // enabled, while a box that is not found disables them.
    const bool reprint = detectMode && detectMode->currentIndex() != 0;
    for (const char* name : {"gpbReprintWhenError", "gpbPrintReprint"})
        if (QWidget* group = Control(QString::fromLatin1(name))) group->setEnabled(reprint);
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_W72)
