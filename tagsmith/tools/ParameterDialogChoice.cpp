#include "ParameterDialogChoice.h"

#include "Detection.h"
#include "IniTexts.h"
#include "mdlGlobal.h"
#include "TypeFunctions.h"

namespace {

// The parameter dialogs in the order they are tried; the first whose type list holds the
// current type (whole names) wins. A gated family asks the printer's firmware version: the
// newer dialog when it is at least gateVersion, the older variant otherwise.
struct ParameterDialogRow {
    const char* key;
    const char* dialog;
    // Set together with olderDialog or not at all: a gated row without an older dialog would give
    // an empty class name for older firmware.
    const char* gateVersion;
    const char* olderDialog;
};

// Moving a row can change the dialog of a type that stands in more than one list. Two rows may
// share a dialog, as the TMR and FZ keys do.
constexpr ParameterDialogRow ParameterDialogTable[] = {
    {"CWE503B_NoNetParameterSetting", "T_frmParaSet_503_RQN88K", nullptr, nullptr},
    {"W72_ParameterSetting", "T_frmParaSet_W72", nullptr, nullptr},
    {"B5_ParameterSetting", "T_frmParaSet_B5", nullptr, nullptr},
    {"J17S_ParameterSetting", "T_frmParaSet_J17S", nullptr, nullptr},
    {"ORB_ParameterSetting", "T_frmParaSet_ORB", nullptr, nullptr},
    {"V24_ParameterSetting", "T_frmParaSet_V24", nullptr, nullptr},
    {"V58_ParameterSetting", "T_frmParaSet_V58", nullptr, nullptr},
    {"X26_ParameterSetting", "T_frmParaSet_X26", nullptr, nullptr},
    {"QA_ParameterSetting", "T_frmParaSet_QA", nullptr, nullptr},
    {"J17D_ParameterSetting", "T_frmParaSet_J17D", nullptr, nullptr},
    {"K31_ParameterSetting", "T_frmParaSet_K31", "1.0.0", "T_frmParaSet_K31_Seagull"},
    {"TMR_ParameterSetting", "T_frmParaSet_TMR", nullptr, nullptr},
    {"FZ_ParameterSetting", "T_frmParaSet_TMR", nullptr, nullptr},
    {"TMR226_ParameterSetting", "T_frmParaSet_TMR226", nullptr, nullptr},
    {"X63_ParameterSetting", "T_frmParaSet_X63", nullptr, nullptr},
    {"CWE503B_ParameterSetting", "T_frmParaSet_503", "1.03.0", "T_frmParaSet_503_Seagull"},
    {"K31P_ParameterSetting", "T_frmParaSet_K31P", nullptr, nullptr},
    {"TVK9_ParameterSetting", "T_frmParaSet_TVK9", "1.0.0", "T_frmParaSet_TVK9_Seagull"},
    {"QB_ParameterSetting", "T_frmParaSet_QB", nullptr, nullptr},
};
constexpr const char* ParameterDialogFallback = "T_frmParaSet_TMR";

}  // namespace

ParameterDialogChoice ChooseParameterDialogForCurrentPrinter()
{
    for (const ParameterDialogRow& row : ParameterDialogTable) {
        if (!TypeListedEnclosed(CurPrinterType, ParameterSetValue(QString::fromLatin1(row.key)))) continue;
        if (!row.gateVersion) return {QString::fromLatin1(row.dialog)};
        const VersionGateAnswer gate = AskVersionGate(QString::fromLatin1(row.gateVersion));
        // Without an answer the older dialog reads, as it always has; its layout stays unconfirmed.
        return {QString::fromLatin1(gate == VersionGateAnswer::AtLeast ? row.dialog : row.olderDialog), gate};
    }
    return {QString::fromLatin1(ParameterDialogFallback)};
}

QString ParameterDialogClassForCurrentPrinter() { return ChooseParameterDialogForCurrentPrinter().dialog; }

QString ParameterDialogFamilyOfType(const QString& type)
{
    // A gated row yields its newer dialog whatever the firmware, so the result names the family
    // and not always the dialog that would open: a type under CWE503B_ParameterSetting gives
    // T_frmParaSet_503.
    for (const ParameterDialogRow& row : ParameterDialogTable)
        if (TypeInList(type, ParameterSetValue(QString::fromLatin1(row.key)))) return QString::fromLatin1(row.dialog);
    return QString::fromLatin1(ParameterDialogFallback);
}
