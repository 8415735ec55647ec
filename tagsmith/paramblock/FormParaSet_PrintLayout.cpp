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

// One row of the shared table; owners holds one mark per model in the order of
// PrintLayoutModel: J17D, B5, J17S, X63, ORB, TMR226, TVK9, TVK9_Seagull.
struct OwnedRow {
    BlockFieldRow row;
    const char* owners;
};

BlockFieldRow Length(int offset, const char* control)
{
    return {.offset = offset, .width = 2, .control = control, .encoding = FieldEncoding::Millimetres, .maxLength = 3,
            .filter = InputFilter::Number};
}

const std::vector<OwnedRow>& SharedRows()
{
    static const std::vector<OwnedRow> rows = {
        {{.offset = 34, .control = "cmbDensity", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts,
          .items = NumberEntries(0, 15)},
         "xxxxxxxx"},
        {{.offset = 58, .control = "cmbJudgePaperMode", .encoding = FieldEncoding::Position,
          .entries = EntrySource::CaptionKeys,
          .items = {"_PaperType_Receipt", "_PaperType_Label", "_PaperType_BlackMark"}},
         "xxxxxxxx"},
        {{.offset = 83, .control = "gpbAutoPosition", .encoding = FieldEncoding::OnOff}, "xxxxxxxx"},
        {{.offset = 100, .control = "gpbReprintWhenError", .encoding = FieldEncoding::OnOff}, "xxxxxxxx"},
        {{.offset = 113, .control = "gpbPrintReprint", .encoding = FieldEncoding::OnOff}, "xxxxxxxx"},
        {{.offset = 114, .control = "txtStopPrint", .encoding = FieldEncoding::ByteNumber, .minimum = 0,
          .maximum = 255, .maxLength = 3, .filter = InputFilter::Number},
         "xxxxxxxx"},
        {{.offset = 101, .control = "gpbSmallLabel", .encoding = FieldEncoding::OnOff,
          .entries = EntrySource::CaptionKeys, .items = {"_UnSupport", "_Support"}},
         "x..xxxxx"},
        {{.offset = 130, .width = 2, .control = "cmbHeatAdj", .encoding = FieldEncoding::SignedAdjustment,
          .entries = EntrySource::SignedAdjustment},
         "xxxxxx.x"},
        {{.offset = 132, .control = "cmbPrintSpeed", .encoding = FieldEncoding::Speed, .entries = EntrySource::Speeds},
         "xxxxxx.x"},
        {{.offset = 55, .control = "cmbCodepage", .encoding = FieldEncoding::CodePage,
          .entries = EntrySource::EscCodePages},
         "..xx.xxx"},
        {{.offset = 56, .control = "cmbInternationalCharacter", .encoding = FieldEncoding::CharacterSet,
          .entries = EntrySource::CharacterSets},
         "..xx.xxx"},
        {Length(68, "txtMarkMaxLength"), "...xxxx."},
        {Length(70, "txtLabelMaxLength"), "...xxxx."},
        {Length(134, "txtLabelMinLength"), "...xxxx."},
        {{.offset = 4, .control = "cmbBaudRate", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts,
          .items = {"9600", "19200", "38400", "57600", "115200"}},
         ".....xxx"},
        {{.offset = 105, .control = "cmbParity", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts,
          .items = {"NONE", "ODD", "EVEN"}},
         ".....xxx"},
        {{.offset = 107, .control = "cmbStopBits", .encoding = FieldEncoding::Position, .entries = EntrySource::Texts,
          .items = {"1", "2"}},
         ".....xxx"},
        {{.offset = 76, .control = "gpbPrintType", .encoding = FieldEncoding::OnOff, .entries = EntrySource::CaptionKeys,
          .items = {"_PrintType1", "_PrintType2"}},
         "......xx"},
        {{.offset = 84, .control = "cmbDHCP", .encoding = FieldEncoding::Position}, ".....xxx"},
    };
    return rows;
}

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

std::vector<BlockFieldRow> PrintLayoutRows(PrintLayoutModel model)
{
    const int column = static_cast<int>(model);
    const bool tvk9 = model == PrintLayoutModel::TVK9;
    const bool tmr226 = model == PrintLayoutModel::TMR226;
    std::vector<BlockFieldRow> rows;
    for (const OwnedRow& owned : SharedRows()) {
        if (owned.owners[column] != 'x') continue;
        BlockFieldRow row = owned.row;
        const QLatin1String control(row.control);
        if (control == QLatin1String("cmbDensity") && tvk9) {
            row.items = NumberEntries(1, 7);
        } else if (control == QLatin1String("cmbDHCP")) {
            if (tmr226) {
                row.entries = EntrySource::CaptionKeys;
                row.items = {"FormParaSet_503_cmbDHCP_Item1", "FormParaSet_503_cmbDHCP_Item2"};
            } else {
                // Automatic first, fixed second; these two entries are not translated.
                row.entries = EntrySource::Texts;
                row.items = {"ON", "OFF"};
            }
        } else if (row.encoding == FieldEncoding::Millimetres) {
            // The smallest label length of the TMR226 has no range of its own.
            if (!tmr226) {
                row.minimum = 0;
                row.maximum = 500;
            } else if (control != QLatin1String("txtLabelMinLength")) {
                row.minimum = 38;
                row.maximum = 400;
            }
        }
        rows.push_back(std::move(row));
    }
    if (T_frmParaSet_Frame::RowsOwn(rows, "cmbDHCP")) {
        const std::vector<BlockFieldRow> octets = T_frmParaSet_Frame::AddressOctetRows();
        rows.insert(rows.end(), octets.begin(), octets.end());
    }
    return rows;
}

T_frmParaSet_PrintLayout::T_frmParaSet_PrintLayout(PrintLayoutModel model, QWidget* parent)
    : T_frmParaSet_Frame(parent), model_(model)
{
    std::vector<BlockFieldRow> rows = PrintLayoutRows(model);
    auto owns = [&rows](const char* control) { return RowsOwn(rows, control); };
    const bool densityGroup = model != PrintLayoutModel::TMR226 && model != PrintLayoutModel::TVK9;
    const bool rightColumn = owns("cmbBaudRate") || owns("cmbDHCP");

    auto* columns = new QHBoxLayout;
    Column()->addLayout(columns);
    auto* left = new QVBoxLayout;
    columns->addLayout(left);

    // Density, heat and speed: a group of their own, or at the top of the other settings.
    QGroupBox* other = nullptr;
    QGridLayout* densityGrid = nullptr;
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
    for (qsizetype i = 0; i < radios.size(); ++i) {
        if (i % 2 == 0) {
            pair = new QHBoxLayout;
            left->addLayout(pair);
        }
        NewRadioGroup(qPrintable(radios[i]), pair);
    }
    if (radios.size() % 2 == 1) pair->addStretch(1);

    if (rightColumn) {
        auto* right = new QVBoxLayout;
        columns->addLayout(right);
        QGridLayout* serial = GroupGrid(NewGroup("gpbCOMPortSet", right));
        AddRow(serial, "lblBaudRate", NewCombo("cmbBaudRate"));
        AddRow(serial, "lblParity", NewCombo("cmbParity"));
        AddRow(serial, "lblStopBits", NewCombo("cmbStopBits"));

        AddEthernetGroup(right, model == PrintLayoutModel::TMR226 ? 0 : 1);
        right->addStretch(1);
    }

    if (owns("cmbCodepage")) {
        QGridLayout* language = GroupGrid(NewGroup("gpbLanguage"));
        AddRow(language, "lblCodepage", NewCombo("cmbCodepage"));
        AddRow(language, "lblInternationalCharacter", NewCombo("cmbInternationalCharacter"));
    }
    AddRowWithTrailingLabel(NewGrid(), "lblStopPrint1", NewEdit("txtStopPrint"), "lblStopPrint2");

    SetLayout(std::move(rows), PresentCaptions(AllCaptions));
}

void T_frmParaSet_PrintLayout::ModelShowSteps() { HideLanguageGroupForOnlyChinese(); }
