// Parameter setting of the QB printers (with ribbon) through the text key protocol.
#pragma once

#include "FormParaSet_TextKey.h"

class T_frmParaSet_QB : public T_frmParaSet_TextKey {
    Q_OBJECT

public:
    explicit T_frmParaSet_QB(QWidget* parent = nullptr);

    // Address edits take digits only and are kept within 0 to 255 (CheckValue); the tear-off
    // edit takes a sign too and is kept within -120 to 120 (CheckValue_).
    static bool CheckImportNumber(QChar character) { return CheckImportDigits(character); }
    static bool CheckImportNumber_(QChar character) { return CheckImportSigned(character); }
    void CheckValue_() { CheckValue(txtTearOff); }
};
