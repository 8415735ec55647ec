// The K31 dialog for firmware before 1.0.0: the K31 settings with a 16-step density, plus print
// speed, power protection and heat table adjustment.
#pragma once

#include "FormParaSet_K31.h"

class T_frmParaSet_K31_Seagull : public T_frmParaSet_K31 {
    Q_OBJECT

public:
    explicit T_frmParaSet_K31_Seagull(QWidget* parent = nullptr);
};
