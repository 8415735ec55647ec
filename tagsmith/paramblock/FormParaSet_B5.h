// Parameter setting of the B5 printers: the print-setting layout alone (byte 101, small
// labels, is not theirs and passes through).
#pragma once

#include "FormParaSet_PrintLayout.h"

class T_frmParaSet_B5 : public T_frmParaSet_PrintLayout {
    Q_OBJECT

public:
    explicit T_frmParaSet_B5(QWidget* parent = nullptr);
};
