#include "SteadyTimer.h"

#include <utility>

namespace keyloom {

SteadyTimer::SteadyTimer(const Clock& clock, Alarm& alarm, std::function<void()> onTick)
    : clock_(clock), alarm_(alarm), onTick_(std::move(onTick))
{
}

void SteadyTimer::SetInterval(uint32_t milliseconds)
{
    if (milliseconds == intervalMs_)
        return;
    intervalMs_ = milliseconds;
    if (enabled_ && !inTick_)
        ArmOneIntervalAfter(clock_.NowMicroseconds());
}

void SteadyTimer::SetIntervalFromLastTick(uint32_t milliseconds)
{
    intervalMs_ = milliseconds;
    if (enabled_ && !inTick_)
        ArmOneIntervalAfter(lastTickDue_);
}

void SteadyTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled)
        ArmOneIntervalAfter(clock_.NowMicroseconds());
    else
        alarm_.Cancel();
}

void SteadyTimer::OnAlarm()
{
    if (!enabled_ || inTick_ || intervalMs_ == 0)
        return;
    // A wake-up meant for an earlier due time, or simply early: wait on.
    if (clock_.NowMicroseconds() < due_ - kEarlyToleranceMicroseconds) {
        alarm_.ArmAt(due_);
        return;
    }
    const int64_t tickDue = due_;
    lastTickDue_ = tickDue;
    inTick_ = true;
    try {
        onTick_();
    } catch (...) {
        // A handler that fails leaves the timer as one that returns: still ticking,
        // unless the handler stopped it.
        FinishTick(tickDue);
        throw;
    }
    FinishTick(tickDue);
}

// The handler may have stopped the timer or restarted it with a fresh due time.
void SteadyTimer::FinishTick(int64_t tickDue)
{
    inTick_ = false;
    if (enabled_ && due_ == tickDue)
        ScheduleAfterTick(tickDue);
}

void SteadyTimer::ArmOneIntervalAfter(int64_t origin)
{
    if (intervalMs_ == 0) {
        alarm_.Cancel();
        return;
    }
    due_ = origin + int64_t{intervalMs_} * 1000;
    alarm_.ArmAt(due_);
}

void SteadyTimer::ScheduleAfterTick(int64_t tickDue)
{
    const int64_t now = clock_.NowMicroseconds();
    if (tickDue + int64_t{intervalMs_} * 1000 > now) {
        ArmOneIntervalAfter(tickDue);
        return;
    }
    // The grid restarts from this late tick.
    lastTickDue_ = now;
    ArmOneIntervalAfter(now);
}

}  // namespace keyloom
