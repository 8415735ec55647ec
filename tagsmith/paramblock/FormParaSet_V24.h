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
};
