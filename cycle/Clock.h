#pragma once

#include <cstdint>

namespace keyloom {

// A monotonic clock.
// Program: desktop::PerformanceClock (desktop/PerformanceClock.h).
// Tests: FakeClock (tests/cycle/SimulatedLoop.h).
class Clock {
public:
    virtual int64_t NowMicroseconds() const = 0;

protected:
    ~Clock() = default;
};

}  // namespace keyloom
