// Parameter setting of the V58 printers: the Bluetooth name, PIN and pairing flag at the start
// of the image, the print settings further on.
#pragma once

#include "FormParaSet_Frame.h"

class T_frmParaSet_V58 : public T_frmParaSet_Frame {
    Q_OBJECT

public:
    explicit T_frmParaSet_V58(QWidget* parent = nullptr);

protected:
    void ModelShowSteps() override;
};
