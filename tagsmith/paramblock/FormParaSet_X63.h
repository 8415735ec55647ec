// Parameter setting of the X63 printers: the print-setting layout with small labels, the label
// lengths and the language group.
#pragma once

#include "FormParaSet_PrintLayout.h"

class T_frmParaSet_X63 : public T_frmParaSet_PrintLayout {
    Q_OBJECT

public:
    explicit T_frmParaSet_X63(QWidget* parent = nullptr);
};
