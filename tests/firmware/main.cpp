// Entry of the firmware tests: widgets need a QApplication. Reads wait only a few
// milliseconds for a first byte, so the polls that give a silent printer 30 or 101 chances end
// quickly; the virtual printer behind a MEM port answers within the write.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Test discovery runs the program without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("ZEMOIO_READ_TIMEOUT_MS", "5", 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
