// Parameter setting of the CWE503B printers with older firmware: the 503 layout with speed and
// heat adjustment and a density of 0 to 15, without the label length.
#pragma once

#include "FormParaSet_503.h"

class T_frmParaSet_503_Seagull : public T_frmParaSet_503 {
    Q_OBJECT

public:
    explicit T_frmParaSet_503_Seagull(QWidget* parent = nullptr);
};
