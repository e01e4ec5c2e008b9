#pragma once

#include <cstdint>

namespace keyloom {

// A monotonic clock.
class Clock {
public:
    virtual int64_t NowMicroseconds() const = 0;

protected:
    ~Clock() = default;
};

}  // namespace keyloom
