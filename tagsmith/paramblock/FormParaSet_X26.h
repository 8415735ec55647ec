// Parameter setting of the X26 printers: Bluetooth name with the PIN inside its field, command
// language, print settings and the language group. The printer restarts after a successful
// write.
#pragma once

#include "FormParaSet_Frame.h"

class T_frmParaSet_X26 : public T_frmParaSet_Frame {
    Q_OBJECT

public:
    explicit T_frmParaSet_X26(QWidget* parent = nullptr);

protected:
    void ModelShowSteps() override;
};
