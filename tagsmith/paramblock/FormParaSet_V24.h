// Parameter setting of the V24 printers: print settings, language group and the Bluetooth PIN,
// pairing flag and name. The printer restarts after a successful write.
#pragma once

#include "FormParaSet_Frame.h"

class T_frmParaSet_V24 : public T_frmParaSet_Frame {
    Q_OBJECT

public:
    explicit T_frmParaSet_V24(QWidget* parent = nullptr);

protected:
    void ModelShowSteps() override;
    bool ApplyPreCheck() override;
    void AfterWriteSucceeded() override;
    QStringList ExtraLanguageKeys() const override;
};

// Shared by the V24 and X26 dialogs: with Bluetooth, the PIN without surrounding blanks must be
// exactly 4 characters; otherwise "_Err_BTPWD_Len" is shown and false returned.
bool CheckBluetoothPinLength(const T_frmParaSet_Frame& dialog);
