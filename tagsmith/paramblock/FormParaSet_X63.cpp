/*
 * Registers the shared print layout form, set to its X63 model, as a dialog.
 */
#include "FormParaSet_X63.h"

#include "DialogFactory.h"

T_frmParaSet_X63::T_frmParaSet_X63(QWidget* parent)
    : T_frmParaSet_PrintLayout(PrintLayoutModel::X63, parent)
{
    setObjectName(QStringLiteral("T_frmParaSet_X63"));
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_X63)
