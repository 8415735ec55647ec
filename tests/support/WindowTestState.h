// The state of the windows layer a test can change: the dialog factory's modal runner and the
// printer manager's port enumerator. The window test main adds this reset to ResetTestState.
#pragma once

#include "DialogFactory.h"
#include "FormPrinterManage_Label.h"

inline void ResetWindowTestState()
{
    DialogFactory::Instance().SetModalRunner(nullptr);
    T_frmPrinterManage_Label::SetPortEnumerator({});
}
