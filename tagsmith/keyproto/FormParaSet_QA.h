// Parameter setting of the QA printers through the text key protocol.
#pragma once

#include "FormParaSet_KeyFrame.h"

class T_frmParaSet_QA : public T_frmParaSet_KeyFrame {
    Q_OBJECT

public:
    explicit T_frmParaSet_QA(QWidget* parent = nullptr);

    // The filter and the range correction of txtTearOff and the address edits.
    static bool CheckImportNumber(QChar character) { return CheckImportSigned(character); }
};
