/*
 * Builds the K31 parameter dialog and, through a second constructor, its Seagull variant with
 * three more settings. The constructor creates the controls first and then hands SetLayout the
 * block rows and the captions, both of which refer to controls by name. One flag derived from the
 * variant picks controls, rows and captions, so the three stay in step. Before use, ModelShowSteps
 * adapts the code page controls to the printer type.
 */
#include "FormParaSet_K31.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "DialogFactory.h"
#include "RadioGroup.h"
#include "IniTexts.h"
#include "mdlGlobal.h"

namespace {

std::vector<CaptionKeyRow> K31Captions(bool seagull)
{
    std::vector<CaptionKeyRow> captions = {
        {"lblBaudRate", "FormParaSet_K31_lblBaudRate"},
        {"lblDensity", "FormParaSet_K31_lblDensity"},
        {"lblCodepage", "FormParaSet_K31_lblCodepage"},
        {"lblBuzzerSound", "FormParaSet_K31_lblBuzzerSound"},
        {"lblBackLight", "FormParaSet_K31_lblBackLight"},
        {"lblSenserLoaction", "FormParaSet_K31_lblSenserLoaction"},
        {"gpbReprintWhenError", "FormParaSet_K31_gpbReprintWhenError"},
        {"gpbPrintReprint", "FormParaSet_K31_gpbPrintReprint"},
        {"lblPrintToStop", "FormParaSet_K31_lblPrintToStop"},
        {"lblVOrigin", "FormParaSet_K31_lblVOrigin"},
        {"lblHOrigin", "FormParaSet_K31_lblHOrigin"},
        {"lblStopPrint1", "FormParaSet_K31_lblStopPrint1"},
        {"lblStopPrint2", "FormParaSet_K31_lblStopPrint2"},
    };
    // These captions belong to controls that the constructor creates only for the Seagull variant.
    // The power protection text goes to the group with the plain name RadioGroup1, so the control
    // name and its caption key differ here.
    if (seagull) {
        captions.push_back({"lblHeatAdj", "FormParaSet_503_lblHeatAdj"});
        captions.push_back({"lblPrintSpeed", "FormParaSet_503_lblPrintSpeed"});
        captions.push_back({"RadioGroup1", "FormParaSet_K31_gpbPowerProtect"});
    }
    return captions;
}

}  // namespace

T_frmParaSet_K31::T_frmParaSet_K31(QWidget* parent) : T_frmParaSet_K31(parent, Variant::K31) {}

// The variant comes in as an argument because a virtual call made during this constructor would
// not yet reach a subclass.
T_frmParaSet_K31::T_frmParaSet_K31(QWidget* parent, Variant variant) : T_frmParaSet_Frame(parent), variant_(variant)
{
    const bool seagull = variant == Variant::Seagull;
    // The Seagull subclass sets its own object name after this constructor has finished, so code
    // that runs in here, SetLayout included, still sees the K31 name.
    setObjectName(QStringLiteral("T_frmParaSet_K31"));

    QGridLayout* lists = AddOriginsGrid();
    AddRow(lists, "lblBaudRate", NewCombo("cmbBaudRate"));
    AddRow(lists, "lblDensity", NewCombo("cmbDensity"));
    AddRow(lists, "lblCodepage", NewCombo("cmbCodepage"));
    AddRow(lists, "lblBuzzerSound", NewCombo("cmbBuzzerSound"));
    AddRow(lists, "lblBackLight", NewCombo("cmbBackLight"));
    AddRow(lists, "lblSenserLoaction", NewCombo("cmbSenserLoaction"));
    if (seagull) {
        AddRow(lists, "lblPrintSpeed", NewCombo("cmbPrintSpeed"));
        AddRow(lists, "lblHeatAdj", NewCombo("cmbHeatAdj"));
    }

    NewRadioGroups({"gpbReprintWhenError", "gpbPrintReprint"});
    if (seagull) NewRadioGroup("RadioGroup1");

    AddRowWithTrailingLabel(NewGrid(), "lblStopPrint1", NewEdit("txtStopPrint"), "lblStopPrint2");

    // This call has to stay last: every control named in the rows and captions must exist by then.
    // A new setting needs its control above, its row in K31LayoutRows and its caption in
    // K31Captions.
    SetLayout(K31LayoutRows(seagull), K31Captions(seagull));
}

QString T_frmParaSet_K31::DialogCaptionKey() const
{
    return variant_ == Variant::K31 ? QStringLiteral("ZEMO_ParaSet") : QStringLiteral("_ParaSet");
}

void T_frmParaSet_K31::ModelShowSteps()
{
    // Chinese-only printers keep their code page: it stays visible but cannot be changed.
    const bool onlyChinese = OnlyChineseType();
    for (const char* name : {"cmbCodepage", "lblCodepage"})
        if (QWidget* control = Control(QString::fromLatin1(name))) control->setEnabled(!onlyChinese);
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_K31)
