/*
 * Builds the TMR parameter dialog and handles the two block fields that need more than a plain
 * copy between control and byte. The constructor creates the controls and gives the frame its rows
 * and captions. ModelShowSteps then finds out the printer's protocol before the settings are read.
 * Custom rows pass through SplitCustom when block bytes go to the controls and through
 * ReplaceCustom on the way back. The gap voltage is shown in volts but stored as converter steps
 * in two bytes, while the paper type code is derived from the paper type list.
 */
#include "FormParaSet_TMR.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "DialogFactory.h"
#include "RadioGroup.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "Detection.h"
#include "mdlGlobal.h"

namespace {

using TmrLayout::PaperTypeCodeOffset;
using TmrLayout::VoltageEdit;
using TmrLayout::VoltageOffset;
// The sensor's converter: 4096 steps over 3.3 V.
constexpr double FullScaleVolts = 3.3;
constexpr double FullScaleSteps = 4096.0;

const CaptionKeyRow Captions[] = {
    {"gpbCOMPortSet", "FormParaSet_TMR_gpbCOMPortSet"},
    {"lblBaudRate", "FormParaSet_TMR_lblBaudRate"},
    {"gpbAutoPosition", "FormParaSet_TMR_gpbAutoPosition"},
    {"gpbLanguage", "FormParaSet_TMR_gpbLanguage"},
    {"lblInternationalCharacter", "FormParaSet_TMR_lblInternationalCharacter"},
    {"lblCodepage", "FormParaSet_TMR_lblCodepage"},
    {"gpbPrinterConfig", "FormParaSet_TMR_gpbPrinterConfig"},
    {"lblDensity", "FormParaSet_TMR_lblDensity"},
    {"lblJudgePaperMode", "FormParaSet_TMR_lblJudgePaperMode"},
    {"lblProtocolType", "FormParaSet_TMR_lblProtocolType"},
    {"lblMarkMaxLength", "FormParaSet_TMR_lblMarkMaxLength"},
    {"lblLabelMinLength", "FormParaSet_TMR_lblLabelMinLength"},
    {"lblLabelMaxLength", "FormParaSet_TMR_lblLabelMaxLength"},
    {"lblValleyThresholdRate", "FormParaSet_TMR_lblValleyThresholdRate"},
    {"lblVoltageBetweenLabelGap", "FormParaSet_TMR_lblVoltageBetweenLabelGap"},
    {"lblHeatAdj", "FormParaSet_503_lblHeatAdj"},
    {"lblPrintSpeed", "FormParaSet_503_lblPrintSpeed"},
};

// A decimal number in the system's notation (the C notation is taken as well). False for
// anything else, infinities and "nan" included.
bool ParseVolts(const QString& text, double& volts)
{
    // The system notation is tried first, so with a decimal comma "1,5" is read directly, while
    // "1.5" fails there and is taken by the C notation. The finite check is needed because a parse
    // can succeed with "inf" or "nan", which could not be turned into a step count later. On
    // failure volts keeps its old value.
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = QLocale().toDouble(trimmed, &ok);
    if (!ok) value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value)) return false;
    volts = value;
    return true;
}

QString VoltsConversionError(const QString& text)
{
    return LangTextWith(QStringLiteral("_Err_NotANumber"), text);
}

}  // namespace

T_frmParaSet_TMR::T_frmParaSet_TMR(QWidget* parent) : T_frmParaSet_Frame(parent)
{
    setObjectName(QStringLiteral("T_frmParaSet_TMR"));

    auto* columns = new QHBoxLayout;
    Column()->addLayout(columns);

    QGridLayout* config = GroupGrid(NewGroup("gpbPrinterConfig", columns));
    AddRow(config, "lblDensity", NewCombo("cmbDensity"));
    AddRow(config, "lblJudgePaperMode", NewCombo("cmbJudgePaperMode"));
    AddRow(config, "lblProtocolType", NewCombo("cmbProtocolType"));
    AddRow(config, "lblMarkMaxLength", NewEdit("txtMarkMaxLength"), "(38-400)mm");
    AddRow(config, "lblLabelMinLength", NewEdit("txtLabelMinLength"), "(38-400)mm");
    AddRow(config, "lblLabelMaxLength", NewEdit("txtLabelMaxLength"), "(38-400)mm");
    AddRow(config, "lblValleyThresholdRate", NewEdit("txtValleyThresholdRate"), "(0-100)");
    AddRow(config, "lblVoltageBetweenLabelGap", NewEdit(VoltageEdit), "(0-3.3) V");
    AddRow(config, "lblHeatAdj", NewCombo("cmbHeatAdj"));
    AddRow(config, "lblPrintSpeed", NewCombo("cmbPrintSpeed"));

    auto* right = new QVBoxLayout;
    columns->addLayout(right);
    AddRow(GroupGrid(NewGroup("gpbCOMPortSet", right)), "lblBaudRate", NewCombo("cmbBaudRate"));
    NewRadioGroup("gpbAutoPosition", right);
    right->addStretch(1);

    QGridLayout* language = GroupGrid(NewGroup("gpbLanguage"));
    AddRow(language, "lblInternationalCharacter", NewCombo("cmbInternationalCharacter"));
    AddRow(language, "lblCodepage", NewCombo("cmbCodepage"));

    SetLayout(TmrLayoutRows(), std::vector<CaptionKeyRow>(std::begin(Captions), std::end(Captions)));
}

QString T_frmParaSet_TMR::VoltageText(int storedValue)
{
    // Works in whole tenths of a volt so that a round value is written without decimals. Stored
    // 1862 gives about 1.5002 V, 15 tenths and the text "1.5"; stored 1241 gives 10 tenths and the
    // text "1". The text is coarser than the stored value: 1800 also shows as "1.5", which would
    // convert back to 1862.
    const long long tenths = std::llround(storedValue * FullScaleVolts / FullScaleSteps * 10.0);
    if (tenths % 10 == 0) return QLocale().toString(tenths / 10);
    return QLocale().toString(static_cast<double>(tenths) / 10.0, 'f', 1);
}

int T_frmParaSet_TMR::VoltageValue(double volts)
{
    // Halves go to the even neighbour (the default rounding mode).
    const double steps = std::nearbyint(volts * FullScaleSteps / FullScaleVolts);
    // The limit is applied before the cast, since converting a double outside the range of int is
    // undefined. 65535 is the most the two bytes can hold. For example, 1.5 V gives 1861.8 steps,
    // stored as 1862.
    return static_cast<int>(std::clamp(steps, 0.0, 65535.0));
}

bool T_frmParaSet_TMR::CheckValue(QLineEdit* edit)
{
    // A null edit goes to the frame as well, so the code below can rely on having the voltage
    // edit.
    if (!edit || edit->objectName() != QLatin1String(VoltageEdit)) return T_frmParaSet_Frame::CheckValue(edit);
    QString text = edit->text();
    if (text.trimmed().isEmpty()) text = QStringLiteral("0");
    double volts = 0;
    if (!ParseVolts(text, volts)) {
        ShowError(VoltsConversionError(text));
        return false;
    }
    // Out-of-range input is corrected without a message: "5" becomes 3.3 and "-1" becomes 0. The
    // limit is written in the system notation, so it may read "3,3".
    if (volts > FullScaleVolts)
        text = QLocale().toString(FullScaleVolts);
    else if (volts < 0)
        text = QStringLiteral("0");
    // The text is written back only when it was corrected. A valid entry stays as typed,
    // surrounding spaces included, since parsing trims them.
    if (text != edit->text()) edit->setText(text);
    return true;
}

void T_frmParaSet_TMR::ModelShowSteps()
{
    HideLanguageGroupForOnlyChinese();

    // The type may speak either language; ask before the read picks its request. When the port
    // does not open, the read reports that.
    const int32_t opened = TsplBinding().Open(CurPortString);
    LastResult = opened;
    // A port that was already open serves for the detection too, and in both cases it is closed
    // afterwards. With any other result CurProtocol keeps its earlier value.
    if (opened == 0 || opened == kPortAlreadyOpen) {
        CurProtocol = DetectProtocol();
        TsplBinding().Close();
    }
}

void T_frmParaSet_TMR::SplitCustom(const BlockFieldRow& row)
{
    // The paper type code has nothing to show, because it follows from cmbJudgePaperMode when the
    // block is written back.
    if (row.offset != VoltageOffset) return;
    auto* edit = qobject_cast<QLineEdit*>(Control(QString::fromLatin1(row.control)));
    if (!edit) return;
    // The low byte comes first: bytes 0x46 and 0x07 make 0x0746, which is 1862 and shows as 1.5 V.
    edit->setText(VoltageText(block_[VoltageOffset] | (block_[VoltageOffset + 1] << 8)));
}

bool T_frmParaSet_TMR::ReplaceCustom(const BlockFieldRow& row, QString& errorText)
{
    if (row.offset == PaperTypeCodeOffset) {
        // Automatic 0, labels 1, continuous paper 0, black mark 2.
        static constexpr uint8_t Codes[] = {0, 1, 0, 2};
        // The code comes from the list position, so the entries of cmbJudgePaperMode must keep the
        // order of Codes. Automatic and continuous paper share code 0, and the code alone cannot
        // tell them apart.
        auto* paperType = qobject_cast<QComboBox*>(Control(QStringLiteral("cmbJudgePaperMode")));
        const int position = paperType ? paperType->currentIndex() : -1;
        // With no selection (-1) or a position beyond the table, the byte stays as it was in the
        // block.
        if (position >= 0 && position < static_cast<int>(std::size(Codes)))
            block_[PaperTypeCodeOffset] = Codes[position];
        return true;
    }
    if (row.offset != VoltageOffset) return true;
    auto* edit = qobject_cast<QLineEdit*>(Control(QString::fromLatin1(row.control)));
    if (!edit) return true;
    // Only a changed edit gets here (the frame puts an untouched one's calibrated value back).
    double volts = 0;
    // An empty text fails here, unlike in CheckValue, which replaces it with "0". Both bytes are
    // still unchanged when the error is returned.
    if (!ParseVolts(edit->text(), volts)) {
        errorText = VoltsConversionError(edit->text());
        return false;
    }
    // The range is enforced here again, so the result does not depend on CheckValue having
    // corrected the edit. An entry of 5 V is stored as 3.3 V, which is 4096 steps or bytes 0x00
    // and 0x10.
    const int stored = VoltageValue(std::clamp(volts, 0.0, FullScaleVolts));
    block_[VoltageOffset] = static_cast<uint8_t>(stored & 0xFF);
    block_[VoltageOffset + 1] = static_cast<uint8_t>((stored >> 8) & 0xFF);
    return true;
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_TMR)
