// The program state a test starts from and leaves behind: the configuration snapshot and the
// program folder, the current printer, the INI cache, the UI services, the pause hooks and the
// three library bindings, all back to their start values in one place, so that no test sees
// what another one set and no fixture has to know the whole list.
#pragma once

#include <QString>

#include "Configuration.h"
#include "IniFile.h"
#include "Pause.h"
#include "PrinterBinding.h"
#include "UiServices.h"
#include "UpdateLink.h"
#include "mdlGlobal.h"

// Hooks and services first, so nothing a binding's reset does reaches a test's recorder; the
// bindings go back to the real libraries, destroying the printer objects they held.
inline void ResetTestState()
{
    SetUiServices(nullptr);
    SetPauseHook(nullptr);
    SetUpdatePauseHook(nullptr);
    TsplBinding().SetApi(TarvekApi());
    EscBinding().SetApi(OlmiraApi());
    CpclBinding().SetApi(RendekApi());
    ResetCurrentPrinterState();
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
