// The one entry of the test programs (TestMain.cpp): an application object (QApplication in
// programs with windows, QCoreApplication otherwise, both off screen unless told otherwise) and
// then every test. A program may add a mode of its own, run instead of the tests when its flag is
// the first argument (a crash helper the tests start as a child process).
#pragma once

#include <vector>

struct TestProgramMode {
    const char* flag;
    int (*run)(int argc, char** argv);
};

inline std::vector<TestProgramMode>& TestProgramModes()
{
    static std::vector<TestProgramMode> modes;
    return modes;
}

// Adds a mode at start-up: a namespace-scope `const AddTestProgramMode name{"--flag", Run};`.
struct AddTestProgramMode {
    AddTestProgramMode(const char* flag, int (*run)(int, char**)) { TestProgramModes().push_back({flag, run}); }
};
