// The program state a test starts from and leaves behind: the configuration snapshot and the
// program folder, the current printer, the INI cache, the UI services, the pause hooks, the
// held port, the printer-list writer and the three library bindings, all back to their start
// values in one place, so that no test sees what another one set and no fixture has to know the
// whole list. State of the windows layer (the modal runner, the port enumerator) is reset here
// too once the window test main has added its reset (WindowTestState.h).
#pragma once

#include <QString>
#include <vector>

#include "AnswerTiming.h"
#include "Configuration.h"
#include "IniFile.h"
#include "Pause.h"
#include "PrinterBinding.h"
#include "PrinterCMD.h"
#include "PrinterList.h"
#include "RecordingUiServices.h"
#include "UiServices.h"
#include "UpdateLink.h"
#include "mdlGlobal.h"

// Resets of layers above the core, added by the programs that link them.
inline std::vector<void (*)()>& ExtraTestStateResets()
{
    static std::vector<void (*)()> resets;
    return resets;
}
inline void AddTestStateReset(void (*reset)())
{
    for (auto* known : ExtraTestStateResets())
        if (known == reset) return;
    ExtraTestStateResets().push_back(reset);
}

// Hooks and services first, so nothing a binding's reset does reaches a test's recorder; a held
// port is closed through the binding that opened it before the bindings go back to the real
// libraries, destroying the printer objects they held.
inline void ResetTestState()
{
    for (auto* reset : ExtraTestStateResets()) reset();
    SetUiServices(nullptr);
    SetPauseHook(nullptr);
    SetUpdatePauseHook(nullptr);
    SetPrinterListContentWriter({});
    ReleasePort();
    TsplBinding().SetApi(TarvekApi());
    EscBinding().SetApi(OlmiraApi());
    CpclBinding().SetApi(RendekApi());
    ResetCurrentPrinterState();
    ResetAnswerTiming();
    ResetPrinterPortsOwner();
    SetAnswerTimeoutMs(0);
    ResetConfigurationState();
    SetProgramFolder(QString());
    IniFile::ClearCache();
}

// Resets the state when it is made and again when it goes.
class TestStateGuard {
public:
    TestStateGuard() { ResetTestState(); }
    ~TestStateGuard() { ResetTestState(); }
    TestStateGuard(const TestStateGuard&) = delete;
    TestStateGuard& operator=(const TestStateGuard&) = delete;
};
