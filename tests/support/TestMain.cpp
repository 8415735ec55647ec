// The entry of every test program that needs an application object; see TestMain.h.
#include "TestMain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#ifdef TAGSMITH_TEST_WINDOWS
#include <QApplication>

#include "TestState.h"
#include "WindowTestState.h"
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

int ThreadCount()
{
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end; it.increment(error)) ++count;
    return count;
}

// Qt's pooled threads (the raster paint engine uses some) are detached: the pool's end waits for
// their work, but each thread frees its own thread data on the way out. A program that exits
// before that makes the leak checker report the data as lost, now and then. So the program
// waits, briefly, until the threads it did not have at its start have gone.
void WaitForThreadsToEnd(int threadsAtStart)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (ThreadCount() > threadsAtStart && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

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
    const int threadsAtStart = ThreadCount();
    int result = 0;
    {
        TestApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    WaitForThreadsToEnd(threadsAtStart);
    return result;
}
