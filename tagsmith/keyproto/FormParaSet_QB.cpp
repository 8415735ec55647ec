#include "FormParaSet_QB.h"

#include "DialogFactory.h"

namespace {

const KeyDialogModel QBModel = {
    .className = "T_frmParaSet_QB",
    .ribbon = true,
    .pplFirst = true,
    .wideDensityReplies = {QStringLiteral("zpl"), QStringLiteral("epl")},
    // TSPL, ZPL, EPL.
    .protocolRows = {{1, 15, 7}, {2, 30, 15}, {3, 15, 7}},
    .tearOffLimitByType = false,
    .protocolFixedByType = true,
    .addressRange = true,
};

}  // namespace

T_frmParaSet_QB::T_frmParaSet_QB(QWidget* parent) : T_frmParaSet_KeyFrame(QBModel, parent) {}

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_QB)
