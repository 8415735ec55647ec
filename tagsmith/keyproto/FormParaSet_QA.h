// Parameter setting of the QA printers through the text key protocol.
#pragma once

#include "FormParaSet_TextKey.h"

class T_frmParaSet_QA : public T_frmParaSet_TextKey {
    Q_OBJECT

public:
    explicit T_frmParaSet_QA(QWidget* parent = nullptr);

    // The filter of txtTearOff; the address edits take digits only and are kept within 0 to
    // 255, as in QB.
    static bool CheckImportNumber(QChar character) { return CheckImportSigned(character); }
};
