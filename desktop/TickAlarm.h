#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "Clock.h"
#include "ScopedHandle.h"
#include "SteadyTimer.h"
#include "TimerResolution.h"

namespace keyloom::desktop {

// The cycle timer's wake-up on the key thread: a waitable timer that thread waits on
// beside its message queue. High-resolution where the system has one; elsewhere
// (before Windows 10 1803) a plain one with the system timer's resolution raised
// while it is armed. A plain timer may go off up to a clock tick early: that signal
// still goes to SteadyTimer, which arms the alarm again for the due time.
// Timers wake late by a fairly steady amount (about 0.7 ms under Wine): the alarm
// learns it and wakes that much early, within what SteadyTimer takes as due.
class TickAlarm final : public Alarm {
public:
    enum class Kind { HighResolution, Plain };
    static constexpr int64_t kMaxLeadMicroseconds = SteadyTimer::kEarlyToleranceMicroseconds * 4 / 5;

    // Throws std::system_error when no timer can be made. `Kind::HighResolution`
    // falls back to a plain timer where the system has none.
    explicit TickAlarm(const Clock& clock, Kind kind = Kind::HighResolution);
    TickAlarm(const TickAlarm&) = delete;
    TickAlarm& operator=(const TickAlarm&) = delete;

    void ArmAt(int64_t dueMicroseconds) override;
    void Cancel() override;

    // What the key thread waits on.
    HANDLE WaitHandle() const { return timer_.get(); }
    // The timer was signalled: true when an arming was pending, which the signal ends
    // (SteadyTimer::OnAlarm then runs); false for a signal left from an arming
    // cancelled since, which Wine keeps through CancelWaitableTimer.
    bool TakeSignal();

    bool HighResolution() const { return !resolution_; }
    // How early the alarm wakes now.
    int64_t LeadMicroseconds() const { return lead_; }

private:
    void LearnLateness(int64_t lateMicroseconds);

    const Clock& clock_;
    // Only for a plain timer.
    std::optional<SystemTimerResolution> resolution_;
    ScopedHandle timer_;
    bool pending_ = false;
    int64_t wakeAt_ = 0;
    int64_t lead_ = 0;
};

}  // namespace keyloom::desktop
