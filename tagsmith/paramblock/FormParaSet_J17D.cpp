/*
 * Builds the shared print-setting layout for model J17D, names the dialog and registers it.
 */
#include "FormParaSet_J17D.h"

#include "DialogFactory.h"

T_frmParaSet_J17D::T_frmParaSet_J17D(QWidget* parent)
    : T_frmParaSet_PrintLayout(PrintLayoutModel::J17D, parent)
{
    setObjectName(QStringLiteral("T_frmParaSet_J17D"));
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_J17D)
