/*
 * Counts the process's threads through Linux's /proc and checks that count every millisecond or so
 * until it is low enough or the time is up.
 */
#include "ProcessThreads.h"

#include <chrono>
#include <filesystem>
#include <thread>

int ProcessThreadCount()
{
    // With an error code nothing is thrown: an unreadable folder counts as 0 threads, which ends a
    // wait at once.
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end; it.increment(error))
        ++count;
    return count;
}

void WaitForThreadCount(int threads, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ProcessThreadCount() > threads && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
