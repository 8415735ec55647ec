// Parameter setting of the ORB printers: the print-setting layout with small labels and the label
// lengths.
#pragma once

#include "FormParaSet_PrintLayout.h"

class T_frmParaSet_ORB : public T_frmParaSet_PrintLayout {
    Q_OBJECT

public:
    explicit T_frmParaSet_ORB(QWidget* parent = nullptr);
};
