#pragma once

#include <windows.h>

#include <cstdint>

#include "Clock.h"

namespace keyloom::desktop {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION: Windows 10 1803 and later (and Wine);
// older systems refuse the flag.
inline constexpr DWORD kCreateWaitableTimerHighResolution = 0x00000002;

// Sets a waitable timer to go off once at `atMicroseconds` on `clock`, or at once
// when that has passed. The due time is relative, following the performance counter,
// not the wall clock, so a change of the system time cannot move it. False when the
// timer could not be set.
bool SetTimerAt(HANDLE timer, int64_t atMicroseconds, const Clock& clock);

}  // namespace keyloom::desktop
