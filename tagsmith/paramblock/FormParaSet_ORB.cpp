/*
 * Builds the shared print-setting layout for model ORB, names the dialog and registers it.
 */
#include "FormParaSet_ORB.h"

#include "DialogFactory.h"

T_frmParaSet_ORB::T_frmParaSet_ORB(QWidget* parent)
    : T_frmParaSet_PrintLayout(PrintLayoutModel::ORB, parent)
{
    setObjectName(QStringLiteral("T_frmParaSet_ORB"));
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_ORB)
