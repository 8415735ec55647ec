// Program-wide state: the current printer, the current protocol and the last recorded result.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

#include "Configuration.h"

// Protocol codes of the printer languages.
enum ProtocolCode : int32_t {
    ProtocolEsc = 0,
    ProtocolTspl = 1,
    ProtocolCpcl = 3,
    ProtocolZpl = 4,
    ProtocolEpl = 5,
};

extern QString CurPrinterType;  // printer type text of the selected row
extern QString CurPortString;   // port string of the selected row; "USB" until one is selected
extern QString CurSdkModel;     // model name for the printer libraries; "RX100" by default
// Written by detection on the window thread and read by download workers: atomics, so that the
// one-exchange-at-a-time rule is all that orders them, without a data race.
extern std::atomic<int32_t> CurProtocol;  // 1 at start
extern std::atomic<int32_t> LastResult;   // 0 = success

// Puts the current-printer state back to its start values (tests, and a fresh start).
void ResetCurrentPrinterState();
