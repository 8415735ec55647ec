#include "FormParaSet_QA.h"

#include "DialogFactory.h"

namespace {

const KeyDialogModel QAModel = {
    .className = "T_frmParaSet_QA",
    .ribbon = false,
    .pplFirst = false,
    .wideDensityReplies = {QStringLiteral("zpl")},
    // TSPL, ZPL, and any other language like EPL.
    .protocolRows = {{1, 15, 7}, {2, 30, 15}, {3, 30, 15}},
    .tearOffLimitByType = true,
    .protocolFixedByType = false,
    .addressRange = false,
};

}  // namespace

T_frmParaSet_QA::T_frmParaSet_QA(QWidget* parent) : T_frmParaSet_KeyFrame(QAModel, parent) {}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_QA)
