// Parameter setting of the 503 printers without a network: the 503 layout with speed and heat
// adjustment and a density of 0 to 15, without the Ethernet settings (bytes 84 to 99 pass
// through).
#pragma once

#include "FormParaSet_503.h"

class T_frmParaSet_503_RQN88K : public T_frmParaSet_503 {
    Q_OBJECT

public:
    explicit T_frmParaSet_503_RQN88K(QWidget* parent = nullptr);
};
