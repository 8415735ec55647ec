// Parameter setting of the K31 printers: print stop position and origins in the first bytes,
// serial, density, code page, buzzer, backlight, sensor and reprint settings between 52 and 82.
#pragma once

#include "FormParaSet_Frame.h"

class T_frmParaSet_K31 : public T_frmParaSet_Frame {
    Q_OBJECT

public:
    explicit T_frmParaSet_K31(QWidget* parent = nullptr);

protected:
    enum class Variant { K31,
                         Seagull };
    T_frmParaSet_K31(QWidget* parent, Variant variant);

    QString DialogCaptionKey() const override;
    void ModelShowSteps() override;

private:
    Variant variant_;
};
