// Parameter setting of the W72 printers: the K31 origin layout with a paper type, speed and heat
// adjustment, and a Bluetooth block at the end of the image for the types that have one.
#pragma once

#include "FormParaSet_Frame.h"

class T_frmParaSet_W72 : public T_frmParaSet_Frame {
    Q_OBJECT

public:
    explicit T_frmParaSet_W72(QWidget* parent = nullptr);

    void SplitSetting() override;
    // The reprint groups only mean something with a paper type other than the first.
    void cmbDetectModeChange();

protected:
    void ModelShowSteps() override;
    void AfterRead() override;
};
