/*
 * Picks the Seagull variant of the shared 503 dialog and registers the class.
 */
#include "FormParaSet_503_Seagull.h"

#include "DialogFactory.h"

T_frmParaSet_503_Seagull::T_frmParaSet_503_Seagull(QWidget* parent) : T_frmParaSet_503(parent, Variant::Seagull)
{
    setObjectName(QStringLiteral("T_frmParaSet_503_Seagull"));
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_503_Seagull)
