// Parameter setting of the TVK9 printers with older firmware: as the TVK9 dialog with
// heat adjustment and speed, a density of 0 to 15 and no label lengths.
#pragma once

#include "FormParaSet_PrintLayout.h"

class T_frmParaSet_TVK9_Seagull : public T_frmParaSet_PrintLayout {
    Q_OBJECT

public:
    explicit T_frmParaSet_TVK9_Seagull(QWidget* parent = nullptr);
};
