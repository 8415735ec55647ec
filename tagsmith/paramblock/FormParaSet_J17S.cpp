/*
 * Builds the shared print-setting layout for model J17S and switches its language controls on or
 * off by the current printer type.
 */
#include "FormParaSet_J17S.h"

#include "DialogFactory.h"
#include "IniTexts.h"
#include "mdlGlobal.h"

namespace {

// Types of the family whose firmware keeps its code page and character set fixed.
const QString FixedLanguageTypes = QStringLiteral("MGV-604,");

}  // namespace

T_frmParaSet_J17S::T_frmParaSet_J17S(QWidget* parent) : T_frmParaSet_PrintLayout(PrintLayoutModel::J17S, parent)
{
    setObjectName(QStringLiteral("T_frmParaSet_J17S"));
}

void T_frmParaSet_J17S::ModelShowSteps()
{
    T_frmParaSet_PrintLayout::ModelShowSteps();
    // A type found in FixedLanguageTypes, such as MGV-604, gives false. The result is applied in
    // both directions, so the controls are enabled again for a type that is not listed.
    const bool enabled = !TypeListedTrailing(CurPrinterType, FixedLanguageTypes);
    for (const char* name : {"gpbLanguage", "cmbInternationalCharacter", "cmbCodepage"})
        if (QWidget* control = Control(QString::fromLatin1(name))) control->setEnabled(enabled);
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_J17S)
