#include "TickAlarm.h"

#include <timeapi.h>

#include <algorithm>
#include <system_error>

namespace keyloom::desktop {

namespace {

// Windows 10 1803 and later; older systems refuse the flag.
constexpr DWORD kCreateWaitableTimerHighResolution = 0x00000002;

[[noreturn]] void ThrowLastError(const char* what)
{
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

}  // namespace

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

PostingAlarm::PostingAlarm(HWND window, UINT message, const PerformanceClock& clock)
    : window_(window), message_(message), clock_(clock)
{
    timer_ = ScopedHandle(CreateWaitableTimerExW(nullptr, nullptr, kCreateWaitableTimerHighResolution, TIMER_ALL_ACCESS));
    highResolution_ = static_cast<bool>(timer_);
    if (!timer_)
        timer_ = ScopedHandle(CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS));
    if (!timer_)
        ThrowLastError("CreateWaitableTimerEx");
    quit_ = ScopedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!quit_)
        ThrowLastError("CreateEvent");
    thread_ = ScopedHandle(CreateThread(nullptr, 0, &PostingAlarm::WaitLoop, this, 0, nullptr));
    if (!thread_)
        ThrowLastError("CreateThread");
}

PostingAlarm::~PostingAlarm()
{
    SetEvent(quit_.get());
    WaitForSingleObject(thread_.get(), INFINITE);
    RaiseSystemTimerResolution(false);
}

void PostingAlarm::ArmAt(int64_t dueMicroseconds)
{
    RaiseSystemTimerResolution(true);
    // Relative due times follow the performance counter, not the wall clock, so a
    // change of the system time cannot move a tick.
    const int64_t wakeAt = dueMicroseconds - lead_.load();
    wakeAt_.store(wakeAt);
    const int64_t wait = wakeAt - clock_.NowMicroseconds();
    LARGE_INTEGER relative;
    relative.QuadPart = wait > 0 ? -wait * 10 : -1;
    // Cannot fail with a valid timer handle and a relative time.
    SetWaitableTimer(timer_.get(), &relative, 0, nullptr, nullptr, FALSE);
}

void PostingAlarm::Cancel()
{
    CancelWaitableTimer(timer_.get());
    RaiseSystemTimerResolution(false);
}

// A plain waitable timer wakes at the system timer's resolution (15.6 ms by
// default); ask for 1 ms while a tick is pending, and only then.
void PostingAlarm::RaiseSystemTimerResolution(bool raise)
{
    if (highResolution_ || raise == resolutionRaised_)
        return;
    resolutionRaised_ = raise;
    if (raise)
        timeBeginPeriod(1);
    else
        timeEndPeriod(1);
}

// A running average that a single late wake-up (a busy machine) barely moves.
void PostingAlarm::LearnLateness(int64_t lateMicroseconds)
{
    const int64_t lateness = std::clamp<int64_t>(lateMicroseconds, 0, kMaxLeadMicroseconds);
    const int64_t lead = lead_.load();
    lead_.store(lead + (lateness - lead) / 8);
}

DWORD WINAPI PostingAlarm::WaitLoop(void* self)
{
    auto& alarm = *static_cast<PostingAlarm*>(self);
    const HANDLE handles[] = {alarm.quit_.get(), alarm.timer_.get()};
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        alarm.LearnLateness(alarm.clock_.NowMicroseconds() - alarm.wakeAt_.load());
        // A lost wake-up would stall the cycle for good: while the window's queue
        // is full, try again each millisecond until the post is taken or we quit.
        while (!PostMessageW(alarm.window_, alarm.message_, 0, 0) && IsWindow(alarm.window_)) {
            if (WaitForSingleObject(alarm.quit_.get(), 1) == WAIT_OBJECT_0)
                return 0;
        }
    }
    return 0;
}

}  // namespace keyloom::desktop
