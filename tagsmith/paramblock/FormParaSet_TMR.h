// Parameter setting of the TMR and FZ printers, and of every type that no other dialog claims:
// serial speed, density, language, paper type (with the derived code at byte 58), command
// language and the sensor calibration values (gap voltage and noise threshold). The protocol
// is detected again before the read, so the read request suits the printer actually connected.
#pragma once

#include "FormParaSet_Frame.h"

class T_frmParaSet_TMR : public T_frmParaSet_Frame {
    Q_OBJECT

public:
    explicit T_frmParaSet_TMR(QWidget* parent = nullptr);

    // The voltage edit: empty becomes "0", above 3.3 becomes "3.3", below 0 becomes "0"; a text
    // that is no number shows the conversion error. Other edits as the frame does.
    bool CheckValue(QLineEdit* edit) override;

    // Sensor voltage of a stored value (3.3 V at 4096), one decimal place, and back.
    static QString VoltageText(int storedValue);
    static int VoltageValue(double volts);

protected:
    void ModelShowSteps() override;
    void SplitCustom(const BlockFieldRow& row) override;
    bool ReplaceCustom(const BlockFieldRow& row, QString& errorText) override;
};
