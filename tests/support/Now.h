#pragma once

#include <cstdint>

#include "PerformanceClock.h"

namespace keyloom::testing {

// The performance counter in microseconds: the clock of the games' records and of
// every time a test or the driver takes. The counter is the system's, so its
// readings in two programs compare.
inline int64_t Now()
{
    static const desktop::PerformanceClock clock;
    return clock.NowMicroseconds();
}

}  // namespace keyloom::testing
