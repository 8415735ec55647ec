// Parameter setting of the TMR226 printers: the print-setting layout with small labels, label
// lengths, language group, serial port and Ethernet (position 0 of cmbDHCP is a fixed address).
#pragma once

#include "FormParaSet_PrintLayout.h"

class T_frmParaSet_TMR226 : public T_frmParaSet_PrintLayout {
    Q_OBJECT

public:
    explicit T_frmParaSet_TMR226(QWidget* parent = nullptr);
};
