// The one pause of the program. Tests replace it to record the mandated pauses instead of
// sleeping through them.
#pragma once

#include <functional>

void Pause(int milliseconds);
// Null restores the real sleep.
void SetPauseHook(std::function<void(int)> hook);
// True while a hook stands in for the sleep: exchanges then keep their fixed pauses, so the
// recorded pauses are the protocol's and a scripted reply can be released at a pause.
bool PauseHooked();
