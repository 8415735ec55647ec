/*
 * Binds the shared print-setting dialog to the B5 model and registers it.
 */
#include "FormParaSet_B5.h"

#include "DialogFactory.h"

T_frmParaSet_B5::T_frmParaSet_B5(QWidget* parent)
    : T_frmParaSet_PrintLayout(PrintLayoutModel::B5, parent)
{
    setObjectName(QStringLiteral("T_frmParaSet_B5"));
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_B5)
