/*
 * Blocks the calling thread for a pause, or calls the hook set in its place.
 */
#include "Pause.h"

#include <chrono>
#include <thread>

namespace {
std::function<void(int)>& Hook()
{
    static std::function<void(int)> hook;
    return hook;
}
}  // namespace

void Pause(int milliseconds)
{
    if (Hook()) {
        // Zero and negative lengths reach the hook too.
        Hook()(milliseconds);
        return;
    }
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetPauseHook(std::function<void(int)> hook) { Hook() = std::move(hook); }

bool PauseHooked() { return static_cast<bool>(Hook()); }
