/*
 * Builds the shared print-setting layout for model TVK9_Seagull, names the dialog and registers
 * it.
 */
#include "FormParaSet_TVK9_Seagull.h"

#include "DialogFactory.h"

T_frmParaSet_TVK9_Seagull::T_frmParaSet_TVK9_Seagull(QWidget* parent)
    : T_frmParaSet_PrintLayout(PrintLayoutModel::TVK9_Seagull, parent)
{
    setObjectName(QStringLiteral("T_frmParaSet_TVK9_Seagull"));
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_TVK9_Seagull)
