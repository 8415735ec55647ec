// The pause between read attempts, replaceable so tests can record it instead of sleeping.
#include <atomic>
#include <chrono>
#include <thread>

#include "printercore.h"

namespace printercore {

namespace {

void Sleep(int32_t milliseconds)
{
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::atomic<PauseFunction> currentPause{&Sleep};

}  // namespace

void SetPauseFunction(PauseFunction pause)
{
    currentPause.store(pause != nullptr ? pause : &Sleep);
}

void Pause(int32_t milliseconds)
{
    currentPause.load()(milliseconds);
}

}  // namespace printercore
