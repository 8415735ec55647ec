/*
 * Defines the program-wide printer state; its start values stand here twice, so change
 * initializers and ResetCurrentPrinterState together.
 */
#include "mdlGlobal.h"

QString CurPrinterType;
QString CurPortString = QStringLiteral("USB");
QString CurSdkModel = QStringLiteral("RX100");
std::atomic<int32_t> CurProtocol{ProtocolTspl};
std::atomic<int32_t> LastResult{0};

void ResetCurrentPrinterState()
{
    CurPrinterType.clear();
    CurPortString = QStringLiteral("USB");
    CurSdkModel = QStringLiteral("RX100");
    CurProtocol = ProtocolTspl;
    LastResult = 0;
}
