// Parameter setting of the J17S printers: the print-setting layout with the language group,
// which is disabled for the types that cannot change it.
#pragma once

#include "FormParaSet_PrintLayout.h"

class T_frmParaSet_J17S : public T_frmParaSet_PrintLayout {
    Q_OBJECT

public:
    explicit T_frmParaSet_J17S(QWidget* parent = nullptr);

protected:
    void ModelShowSteps() override;
};
