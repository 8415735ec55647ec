// The one pause of the program. Tests replace it to record the mandated pauses instead of
// sleeping through them.
#pragma once

#include <functional>

void Pause(int milliseconds);
// Null restores the real sleep.
void SetPauseHook(std::function<void(int)> hook);
