/*
 * Builds the shared print-setting layout for model TVK9, names the dialog and registers it.
 */
#include "FormParaSet_TVK9.h"

#include "DialogFactory.h"

T_frmParaSet_TVK9::T_frmParaSet_TVK9(QWidget* parent)
    : T_frmParaSet_PrintLayout(PrintLayoutModel::TVK9, parent)
{
    setObjectName(QStringLiteral("T_frmParaSet_TVK9"));
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_TVK9)
