/*
 * Binds the shared text key dialog to the QB model table.
 */
#include "FormParaSet_QB.h"

#include "DialogFactory.h"

T_frmParaSet_QB::T_frmParaSet_QB(QWidget* parent) : T_frmParaSet_TextKey(QBKeyModel, parent) {}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_QB)
