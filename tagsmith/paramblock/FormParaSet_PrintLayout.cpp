/*
 * Builds one print-setting dialog for several printer models from a table of block rows. The
 * constructor fetches the rows of its model and asks them, control by control, which optional
 * groups to create, so a control appears only where a row needs it. Density, paper type and the
 * yes/no settings fill the left column, serial port and Ethernet an optional right one, with
 * language and stop position created after them. Once the controls exist, the rows and the
 * matching captions go to SetLayout. The model subclasses add little more than their model value
 * and object name.
 */
#include "FormParaSet_PrintLayout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "RadioGroup.h"
#include "mdlGlobal.h"

namespace {

// Caption keys of the family; a dialog takes those whose control it has.
const CaptionKeyRow AllCaptions[] = {
    {"gpbReprintWhenError", "FormParaSet_226_gpbReprintWhenError"},
    {"gpbPrintReprint", "FormParaSet_226_gpbPrintReprint"},
    {"gpbDensity", "FormParaSet_226_gpbDensity"},
    {"lblDensity", "FormParaSet_226_lblDensity"},
    {"gpbSmallLabel", "FormParaSet_226_gpbSmallLabel"},
    {"gpbAutoPosition", "FormParaSet_226_gpbAutoPosition"},
    {"gpbOther", "FormParaSet_226_gpbOther"},
    {"lblJudgePaperMode", "FormParaSet_226_lblJudgePaperMode"},
    {"lblStopPrint1", "FormParaSet_226_lblStopPrint1"},
    {"lblStopPrint2", "FormParaSet_226_lblStopPrint2"},
    {"lblHeatAdj", "FormParaSet_503_lblHeatAdj"},
    {"lblPrintSpeed", "FormParaSet_503_lblPrintSpeed"},
    {"gpbLanguage", "FormParaSet_226_gpbLanguage"},
    {"lblInternationalCharacter", "FormParaSet_226_lblInternationalCharacter"},
    {"lblCodepage", "FormParaSet_226_lblCodepage"},
    {"lblLabelMaxLength", "FormParaSet_226_lblLabelMaxLength"},
    {"lblMarkMaxLength", "FormParaSet_226_lblMarkMaxLength"},
    {"lblLabelMinLength", "FormParaSet_226_lblLabelMinLength"},
    {"gpbCOMPortSet", "FormParaSet_226_gpbCOMPortSet"},
    {"lblBaudRate", "FormParaSet_226_lblBaudRate"},
    {"lblParity", "FormParaSet_226_lblParity"},
    {"lblStopBits", "FormParaSet_226_lblStopBits"},
    {"gpbEthernetSetting", "FormParaSet_226_gpbEthernetSetting"},
    {"lblDHCP", "FormParaSet_226_lblDHCP"},
    {"lblIPAddress", "FormParaSet_226_lblIPAddress"},
    {"lblSubnet", "FormParaSet_226_lblSubnet"},
    {"lblDefautGateway", "FormParaSet_226_lblDefautGateway"},
    {"gpbPrintType", "FormParaSet_226_gpbPrintType"},
};

}  // namespace

T_frmParaSet_PrintLayout::T_frmParaSet_PrintLayout(PrintLayoutModel model, QWidget* parent)
    : T_frmParaSet_Frame(parent), model_(model)
{
    std::vector<BlockFieldRow> rows = PrintLayoutRows(model);
    // The lambda holds a reference to rows, which are moved away in the SetLayout call at the end,
    // so it must not be used after that.
    auto owns = [&rows](const char* control) { return RowsOwn(rows, control); };
    const bool densityGroup = model != PrintLayoutModel::TMR226 && model != PrintLayoutModel::TVK9;
    // Either control brings in the whole right column, serial port and Ethernet together. A model
    // whose rows own just one of the two would still get both groups.
    const bool rightColumn = owns("cmbBaudRate") || owns("cmbDHCP");

    auto* columns = new QHBoxLayout;
    Column()->addLayout(columns);
    auto* left = new QVBoxLayout;
    columns->addLayout(left);

    // Density, heat and speed: a group of their own, or at the top of the other settings.
    QGroupBox* other = nullptr;
    QGridLayout* densityGrid = nullptr;
    // Groups stand in the left column in the order they are created, so density comes above the
    // other settings. In the second branch both grids belong to gpbOther, and the density rows
    // have to be added before the paper type to stay at the top.
    if (densityGroup) {
        densityGrid = GroupGrid(NewGroup("gpbDensity", left));
        other = NewGroup("gpbOther", left);
    } else {
        other = NewGroup("gpbOther", left);
        densityGrid = GroupGrid(other);
    }
    AddRow(densityGrid, "lblDensity", NewCombo("cmbDensity"));
    if (owns("cmbHeatAdj")) AddRow(densityGrid, "lblHeatAdj", NewCombo("cmbHeatAdj"));
    if (owns("cmbPrintSpeed")) AddRow(densityGrid, "lblPrintSpeed", NewCombo("cmbPrintSpeed"));

    QGridLayout* otherGrid = GroupGrid(other);
    AddRow(otherGrid, "lblJudgePaperMode", NewCombo("cmbJudgePaperMode"));
    // The maximum label length decides for all three edits, so the rows of a model should carry
    // the three lengths together or not at all.
    if (owns("txtLabelMaxLength")) {
        AddRow(otherGrid, "lblLabelMaxLength", NewEdit("txtLabelMaxLength"), "(0-500)mm");
        AddRow(otherGrid, "lblMarkMaxLength", NewEdit("txtMarkMaxLength"), "(0-500)mm");
        AddRow(otherGrid, "lblLabelMinLength", NewEdit("txtLabelMinLength"), "(0-500)mm");
    }

    // The yes/no settings, two to a line.
    QStringList radios;
    for (const char* name : {"gpbPrintType", "gpbAutoPosition", "gpbSmallLabel", "gpbReprintWhenError",
                             "gpbPrintReprint"})
        if (owns(name)) radios.append(QString::fromLatin1(name));
    QHBoxLayout* pair = nullptr;
    // Even positions start a new line and odd ones join it. With three owned settings, positions 0
    // and 1 share the first line and position 2 starts the second.
    for (qsizetype i = 0; i < radios.size(); ++i) {
        if (i % 2 == 0) {
            pair = new QHBoxLayout;
            left->addLayout(pair);
        }
        NewRadioGroup(qPrintable(radios[i]), pair);
    }
    // An odd count leaves the last line half full, and the stretch takes up the free half. With no
    // settings at all pair is still null, but the count 0 is even, so it is not touched.
    if (radios.size() % 2 == 1) pair->addStretch(1);

    if (rightColumn) {
        auto* right = new QVBoxLayout;
        columns->addLayout(right);
        QGridLayout* serial = GroupGrid(NewGroup("gpbCOMPortSet", right));
        AddRow(serial, "lblBaudRate", NewCombo("cmbBaudRate"));
        AddRow(serial, "lblParity", NewCombo("cmbParity"));
        AddRow(serial, "lblStopBits", NewCombo("cmbStopBits"));

        // The number is the cmbDHCP position that stands for a fixed address: 0 for TMR226, 1 for
        // the other models.
        AddEthernetGroup(right, model == PrintLayoutModel::TMR226 ? 0 : 1);
        right->addStretch(1);
    }

    if (owns("cmbCodepage")) {
        QGridLayout* language = GroupGrid(NewGroup("gpbLanguage"));
        AddRow(language, "lblCodepage", NewCombo("cmbCodepage"));
        AddRow(language, "lblInternationalCharacter", NewCombo("cmbInternationalCharacter"));
    }
    AddRowWithTrailingLabel(NewGrid(), "lblStopPrint1", NewEdit("txtStopPrint"), "lblStopPrint2");

    // PresentCaptions picks the captions whose control this dialog has, so it can run only after
    // the last control has been created.
    SetLayout(std::move(rows), PresentCaptions(AllCaptions));
}

void T_frmParaSet_PrintLayout::ModelShowSteps() { HideLanguageGroupForOnlyChinese(); }
