/*
 * Picks the RQN88K variant of the shared 503 dialog and registers the class.
 */
#include "FormParaSet_503_RQN88K.h"

#include "DialogFactory.h"

T_frmParaSet_503_RQN88K::T_frmParaSet_503_RQN88K(QWidget* parent) : T_frmParaSet_503(parent, Variant::RQN88K)
{
    setObjectName(QStringLiteral("T_frmParaSet_503_RQN88K"));
}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_503_RQN88K)
