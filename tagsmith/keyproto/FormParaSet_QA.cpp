/*
 * Binds the shared text key dialog to the QA model table.
 */
#include "FormParaSet_QA.h"

#include "DialogFactory.h"

T_frmParaSet_QA::T_frmParaSet_QA(QWidget* parent) : T_frmParaSet_TextKey(QAKeyModel, parent) {}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_QA)
