// Parameter setting of the TVK9 printers (newer firmware): the print-setting layout with a
// density of 1 to 7, the print method, label lengths, language, serial port and Ethernet
// ("OFF" in cmbDHCP is a fixed address); no heat adjustment or speed.
#pragma once

#include "FormParaSet_PrintLayout.h"

class T_frmParaSet_TVK9 : public T_frmParaSet_PrintLayout {
    Q_OBJECT

public:
    explicit T_frmParaSet_TVK9(QWidget* parent = nullptr);
};
