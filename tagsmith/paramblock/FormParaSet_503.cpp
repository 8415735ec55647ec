/*
 * Builds the parameter dialog of the 503 family from the rows of its variant: controls that some
 * variants lack are created only if the table owns them. The finished rows then go to the base
 * class, which works with them from there on. Two overrides add what a row can't express:
 * AfterRead settles how an unknown paper type is shown, and ReplaceCustom derives byte 58 from the
 * paper selection. Both rely on cmbJudgePaperMode holding its entries in the order of the table.
 */
#include "FormParaSet_503.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "DialogFactory.h"
#include "RadioGroup.h"
#include "mdlGlobal.h"

namespace {

using Layout503Offsets::PaperTypeCodeOffset;
using Layout503Offsets::PaperTypeOffset;

// Caption keys of the family; a dialog takes those whose control it has.
const CaptionKeyRow AllCaptions[] = {
    {"gpbDensity", "FormParaSet_503_gpbDensity"},
    {"lblDensity", "FormParaSet_503_lblDensity"},
    {"gpbPrintType", "FormParaSet_503_gpbPrintType"},
    {"gpbEthernetSetting", "FormParaSet_503_gpbEthernetSetting"},
    {"lblDHCP", "FormParaSet_503_lblDHCP"},
    {"lblIPAddress", "FormParaSet_503_lblIPAddress"},
    {"lblSubnet", "FormParaSet_503_lblSubnet"},
    {"lblDefautGateway", "FormParaSet_503_lblDefautGateway"},
    {"gpbReprintWhenError", "FormParaSet_503_gpbReprintWhenError"},
    {"gpbSmallLabel", "FormParaSet_503_gpbSmallLabel"},
    {"gpbAutoPosition", "FormParaSet_503_gpbAutoPosition"},
    {"gpbOther", "FormParaSet_503_gpbOther"},
    {"gpbLanguage", "FormParaSet_226_gpbLanguage"},
    {"lblLabelMaxLength", "FormParaSet_503_lblLabelMaxLength"},
    {"lblJudgePaperMode", "FormParaSet_503_lblJudgePaperMode"},
    {"lblCodepage", "FormParaSet_503_lblCodepage"},
    {"lblStopPrint1", "FormParaSet_503_lblStopPrint1"},
    {"lblStopPrint2", "FormParaSet_503_lblStopPrint2"},
    {"lblHeatAdj", "FormParaSet_503_lblHeatAdj"},
    {"lblPrintSpeed", "FormParaSet_503_lblPrintSpeed"},
};

}  // namespace

// The cast carries the number over unchanged, so Variant and Layout503 must number their members
// alike.
std::vector<BlockFieldRow> T_frmParaSet_503::Rows(Variant variant)
{
    return Layout503Rows(static_cast<Layout503>(variant));
}

// The other constructor builds everything but sets no object name, so the name is set here, once
// it has returned.
T_frmParaSet_503::T_frmParaSet_503(QWidget* parent) : T_frmParaSet_503(parent, Variant::CWE503B)
{
    setObjectName(QStringLiteral("T_frmParaSet_503"));
}

T_frmParaSet_503::T_frmParaSet_503(QWidget* parent, Variant variant) : T_frmParaSet_Frame(parent), variant_(variant)
{
    // Not const, because the table is moved away at the end of the constructor.
    std::vector<BlockFieldRow> rows = Rows(variant);
    // Refers to the local rows, so it mustn't be used after they have been moved.
    auto owns = [&rows](const char* control) { return RowsOwn(rows, control); };

    auto* columns = new QHBoxLayout;
    Column()->addLayout(columns);
    auto* left = new QVBoxLayout;
    columns->addLayout(left);

    QGridLayout* density = GroupGrid(NewGroup("gpbDensity", left));
    AddRow(density, "lblDensity", NewCombo("cmbDensity"));
    if (owns("cmbHeatAdj")) AddRow(density, "lblHeatAdj", NewCombo("cmbHeatAdj"));
    if (owns("cmbPrintSpeed")) AddRow(density, "lblPrintSpeed", NewCombo("cmbPrintSpeed"));

    QGridLayout* other = GroupGrid(NewGroup("gpbOther", left));
    AddRow(other, "lblJudgePaperMode", NewCombo("cmbJudgePaperMode"));
    // The hint repeats the 0 to 500 range of the row in LayoutRows503 as text; change both
    // together.
    if (owns("txtLabelMaxLength")) AddRow(other, "lblLabelMaxLength", NewEdit("txtLabelMaxLength"), "(0-500)mm");

    auto* radios1 = new QHBoxLayout;
    left->addLayout(radios1);
    NewRadioGroup("gpbPrintType", radios1);
    NewRadioGroup("gpbAutoPosition", radios1);
    auto* radios2 = new QHBoxLayout;
    left->addLayout(radios2);
    NewRadioGroup("gpbReprintWhenError", radios2);
    NewRadioGroup("gpbSmallLabel", radios2);

    // RQN88K has no such row, so its dialog keeps a single column.
    if (owns("cmbDHCP")) {
        auto* right = new QVBoxLayout;
        columns->addLayout(right);
        AddEthernetGroup(right, 0);
        right->addStretch(1);
    }

    AddRow(GroupGrid(NewGroup("gpbLanguage")), "lblCodepage", NewCombo("cmbCodepage"));
    AddRowWithTrailingLabel(NewGrid(), "lblStopPrint1", NewEdit("txtStopPrint"), "lblStopPrint2");

    // Comes last, since the captions are chosen by the controls that exist by now.
    SetLayout(std::move(rows), PresentCaptions(AllCaptions));
}

void T_frmParaSet_503::ModelShowSteps() { HideLanguageGroupForOnlyChinese(); }

void T_frmParaSet_503::AfterRead()
{
    // A paper type past the list (4 or more) shows the first entry; 0 stays without a selection.
    auto* paperType = qobject_cast<QComboBox*>(Control(QStringLiteral("cmbJudgePaperMode")));
    // With three entries, a stored 3 is still the last one, while 4 or 9 exceeds the count and
    // selects the label entry. The byte in block_ isn't touched here.
    if (paperType && block_[PaperTypeOffset] > paperType->count()) paperType->setCurrentIndex(0);
}

// Never fails, so errorText stays as it was. Rows with another offset are passed over.
bool T_frmParaSet_503::ReplaceCustom(const BlockFieldRow& row, QString& errorText)
{
    Q_UNUSED(errorText);
    if (row.offset != PaperTypeCodeOffset) return true;
    // Labels 1, continuous paper 0, black mark 2: the code of the print-setting layout.
    static constexpr uint8_t Codes[] = {1, 0, 2};
    // Takes the selection, not byte 59, so the result doesn't depend on whether that byte has been
    // replaced yet.
    auto* paperType = qobject_cast<QComboBox*>(Control(QStringLiteral("cmbJudgePaperMode")));
    const int position = paperType ? paperType->currentIndex() : -1;
    // Position 1, continuous paper, writes 0. Without a selection the position is -1 and byte 58
    // keeps its value.
    if (position >= 0 && position < static_cast<int>(std::size(Codes))) block_[PaperTypeCodeOffset] = Codes[position];
    return true;
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_503)
