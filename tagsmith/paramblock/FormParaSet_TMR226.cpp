/*
 * Builds the shared print-setting layout for model TMR226, names the dialog and registers it.
 */
#include "FormParaSet_TMR226.h"

#include "DialogFactory.h"

T_frmParaSet_TMR226::T_frmParaSet_TMR226(QWidget* parent)
    : T_frmParaSet_PrintLayout(PrintLayoutModel::TMR226, parent)
{
    setObjectName(QStringLiteral("T_frmParaSet_TMR226"));
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_TMR226)
