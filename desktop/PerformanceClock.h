#pragma once

#include <cstdint>

#include "Clock.h"

namespace keyloom::desktop {

// The performance counter in microseconds.
class PerformanceClock final : public Clock {
public:
    PerformanceClock();
    int64_t NowMicroseconds() const override;

private:
    int64_t ticksPerSecond_;
};

}  // namespace keyloom::desktop
