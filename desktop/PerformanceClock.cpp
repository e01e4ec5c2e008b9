#include "PerformanceClock.h"

#include <windows.h>

namespace keyloom::desktop {

PerformanceClock::PerformanceClock()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);  // cannot fail on XP and later
    ticksPerSecond_ = frequency.QuadPart;
}

int64_t PerformanceClock::NowMicroseconds() const
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t seconds = now.QuadPart / ticksPerSecond_;
    const int64_t rest = now.QuadPart % ticksPerSecond_;
    return seconds * 1'000'000 + rest * 1'000'000 / ticksPerSecond_;
}

}  // namespace keyloom::desktop
