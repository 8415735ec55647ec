// Parameter setting of the CWE503B printers (newer firmware), and the layout that the two other
// 503 dialogs share: Ethernet settings at 84 to 99, anti-stick time at 104, speed and heat
// adjustment at 126 to 129. The paper type is kept twice: byte 59 holds the chosen list
// position plus 1, byte 58 the derived code of the print-setting layout (0 continuous, 1 labels,
// 2 black mark).
#pragma once

#include "FormParaSet_Frame.h"

class T_frmParaSet_503 : public T_frmParaSet_Frame {
    Q_OBJECT

public:
    explicit T_frmParaSet_503(QWidget* parent = nullptr);

    enum class Variant { CWE503B,
                         Seagull,
                         RQN88K };
    static std::vector<BlockFieldRow> Rows(Variant variant);

protected:
    T_frmParaSet_503(QWidget* parent, Variant variant);

    void ModelShowSteps() override;
    void AfterRead() override;
    bool ReplaceCustom(const BlockFieldRow& row, QString& errorText) override;

private:
    Variant variant_;
};
