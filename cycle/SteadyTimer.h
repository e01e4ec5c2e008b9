#pragma once

#include <cstdint>
#include <functional>

#include "Clock.h"
#include "CyclePorts.h"

namespace keyloom {

// A periodic timer whose ticks stay on a fixed grid: each tick is due one interval
// after the previous tick's due time, not after the moment the previous handler ran,
// so late wake-ups do not add up over hours. A tick that comes a whole interval or
// more late fires once and the grid restarts from then: there is never a burst of
// catch-up ticks.
class SteadyTimer final : public CycleTimer {
public:
    // Wake-ups this close before the due time count as due: platform timers round
    // their due times to their own resolution.
    static constexpr int64_t kEarlyToleranceMicroseconds = 1000;

    // `onTick` runs each tick.
    SteadyTimer(const Clock& clock, Alarm& alarm, std::function<void()> onTick);

    // A new interval while enabled restarts the countdown from now; inside a tick it
    // sets the distance from this tick's due time to the next. The same interval
    // changes nothing.
    void SetInterval(uint32_t milliseconds) override;
    // Outside a tick, the next tick is due one interval after the last tick's due
    // time (at once when that has passed); inside one, as SetInterval.
    void SetIntervalFromLastTick(uint32_t milliseconds) override;
    // Enabling starts a full interval from now; disabling stops further ticks.
    void SetEnabled(bool enabled) override;

    void OnAlarm();

    uint32_t Interval() const { return intervalMs_; }

private:
    void ArmOneIntervalAfter(int64_t origin);
    void FinishTick(int64_t tickDue);
    void ScheduleAfterTick(int64_t tickDue);

    const Clock& clock_;
    Alarm& alarm_;
    std::function<void()> onTick_;
    uint32_t intervalMs_ = 0;
    bool enabled_ = false;
    bool inTick_ = false;
    int64_t due_ = 0;
    int64_t lastTickDue_ = 0;  // where the grid stood at the last tick
};

}  // namespace keyloom
