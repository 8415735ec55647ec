// The entry of every test program that needs an application object; see TestMain.h.
#include "TestMain.h"

#include <gtest/gtest.h>

#include <cstring>

#include "PrinterBinding.h"
#include "ProcessThreads.h"

#ifdef TAGSMITH_TEST_WINDOWS
#include <QApplication>

#include "TestState.h"
#include "WindowTestState.h"
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    for (const TestProgramMode& mode : TestProgramModes())
        if (argc >= 2 && std::strcmp(argv[1], mode.flag) == 0) return mode.run(argc, argv);
    // Test discovery runs the program at build time, without the test environment: no display
    // is ever needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef TAGSMITH_TEST_WINDOWS
    AddTestStateReset(&ResetWindowTestState);
#endif
    // A printer port used by a thread that does not own it fails the test program at once.
    SetPortOwnerViolationFatal(true);
    const int threadsAtStart = ProcessThreadCount();
    int result = 0;
    {
        TestApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    // Pooled threads Qt started end after the application object: the leak checker must not
    // see them half gone.
    WaitForThreadCount(threadsAtStart, 1000);
    return result;
}
