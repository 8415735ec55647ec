// The print-setting layout shared by eight parameter dialogs: density at 34, paper type at 58,
// label search at power-on at 83, reprint and anti-stick settings at 100 to 114, heat adjustment
// and speed at 130 to 132. The models differ in which further groups they own (small labels,
// label lengths, language, serial port, Ethernet, print method); one table with an owner mark
// per model says which rows each dialog carries, and bytes of rows it does not carry travel back
// unchanged.
#pragma once

#include "FormParaSet_Frame.h"

class T_frmParaSet_PrintLayout : public T_frmParaSet_Frame {
    Q_OBJECT

protected:
    T_frmParaSet_PrintLayout(PrintLayoutModel model, QWidget* parent);

    // Hides the language group for the types listed in "OnlyChinese".
    void ModelShowSteps() override;

    PrintLayoutModel Model() const { return model_; }

private:
    PrintLayoutModel model_;
};
