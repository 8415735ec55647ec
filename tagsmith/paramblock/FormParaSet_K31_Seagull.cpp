/*
 * Builds the K31 dialog in its Seagull variant, renames it and registers it.
 */
#include "FormParaSet_K31_Seagull.h"

#include "DialogFactory.h"

T_frmParaSet_K31_Seagull::T_frmParaSet_K31_Seagull(QWidget* parent) : T_frmParaSet_K31(parent, Variant::Seagull)
{
    setObjectName(QStringLiteral("T_frmParaSet_K31_Seagull"));
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_K31_Seagull)
