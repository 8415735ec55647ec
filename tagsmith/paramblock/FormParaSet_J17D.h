// Parameter setting of the J17D printers: the print-setting layout with the small-label setting.
// Its rows are in FormParaSet_PrintLayout.
#pragma once

#include "FormParaSet_PrintLayout.h"

class T_frmParaSet_J17D : public T_frmParaSet_PrintLayout {
    Q_OBJECT

public:
    explicit T_frmParaSet_J17D(QWidget* parent = nullptr);
};
