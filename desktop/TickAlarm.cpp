#include "TickAlarm.h"

#include <algorithm>
#include <system_error>

#include "WaitableTimer.h"

namespace keyloom::desktop {

namespace {

// Auto-reset: a wait takes the signal, so a wake-up wakes the key thread once.
ScopedHandle CreateTimer(DWORD flags)
{
    return ScopedHandle(CreateWaitableTimerExW(nullptr, nullptr, flags, TIMER_ALL_ACCESS));
}

}  // namespace

TickAlarm::TickAlarm(const Clock& clock, Kind kind) : clock_(clock)
{
    if (kind == Kind::HighResolution)
        timer_ = CreateTimer(kCreateWaitableTimerHighResolution);
    if (!timer_) {
        resolution_.emplace();
        timer_ = CreateTimer(0);
    }
    if (!timer_)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateWaitableTimerEx");
}

// A raised resolution costs the whole system power: it is asked for only while a
// wake-up is pending.
void TickAlarm::ArmAt(int64_t dueMicroseconds)
{
    pending_ = true;
    wakeAt_ = dueMicroseconds - lead_;
    if (resolution_)
        resolution_->Raise(true);
    // Cannot fail with a valid timer handle and a relative time.
    SetTimerAt(timer_.get(), wakeAt_, clock_);
}

void TickAlarm::Cancel()
{
    pending_ = false;
    CancelWaitableTimer(timer_.get());
    if (resolution_)
        resolution_->Raise(false);
}

bool TickAlarm::TakeSignal()
{
    if (!pending_)
        return false;
    pending_ = false;
    if (const int64_t late = clock_.NowMicroseconds() - wakeAt_; late >= 0)
        LearnLateness(late);
    return true;
}

// A running average that a single late wake-up (a busy machine) barely moves.
void TickAlarm::LearnLateness(int64_t lateMicroseconds)
{
    lead_ += (std::min(lateMicroseconds, kMaxLeadMicroseconds) - lead_) / 8;
}

}  // namespace keyloom::desktop
