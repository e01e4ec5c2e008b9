#include "TickAlarm.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "ExceptionBarrier.h"

namespace keyloom::desktop {

namespace {

[[noreturn]] void ThrowLastError(const char* what)
{
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

// Auto-reset: a wait takes the signal, so a wake-up that went off while the main
// loop was away wakes that loop once when it comes back, not again and again.
ScopedHandle CreateTimer(DWORD flags)
{
    return ScopedHandle(CreateWaitableTimerExW(nullptr, nullptr, flags, TIMER_ALL_ACCESS));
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

bool SetTimerAt(HANDLE timer, int64_t atMicroseconds, const PerformanceClock& clock)
{
    const int64_t wait = atMicroseconds - clock.NowMicroseconds();
    LARGE_INTEGER relative;
    relative.QuadPart = wait > 0 ? -wait * 10 : -1;
    return SetWaitableTimer(timer, &relative, 0, nullptr, nullptr, FALSE) != FALSE;
}

TickAlarm::TickAlarm(HWND window, UINT message, const PerformanceClock& clock)
    : window_(window), message_(message), clock_(clock)
{
    timer_ = CreateTimer(kCreateWaitableTimerHighResolution);
    watchdogTimer_ = CreateTimer(kCreateWaitableTimerHighResolution);
    highResolution_ = timer_ && watchdogTimer_;
    if (!highResolution_) {
        resolution_.emplace();
        timer_ = CreateTimer(0);
        watchdogTimer_ = CreateTimer(0);
    }
    if (!timer_ || !watchdogTimer_)
        ThrowLastError("CreateWaitableTimerEx");
    quit_ = ScopedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!quit_)
        ThrowLastError("CreateEvent");
    watchdog_ = ScopedHandle(CreateThread(nullptr, 0, &TickAlarm::WatchdogLoop, this, 0, nullptr));
    if (!watchdog_)
        ThrowLastError("CreateThread");
}

TickAlarm::~TickAlarm()
{
    SetEvent(quit_.get());
    WaitForSingleObject(watchdog_.get(), INFINITE);
    RaiseSystemTimerResolution(false);
}

void TickAlarm::OnAlarm(std::function<void()> listener)
{
    listener_ = std::move(listener);
}

void TickAlarm::ArmAt(int64_t dueMicroseconds)
{
    RaiseSystemTimerResolution(true);
    pending_ = true;
    wakeAt_ = dueMicroseconds - lead_;
    // Counted before the watchdog's timer is set, so that whenever it goes off from
    // now on it posts this arming or a later one, never one OnPosted would drop.
    arming_.fetch_add(1);
    // Neither setting can fail with a valid timer handle and a relative time. While the
    // main loop takes the ticks the watchdog only stands by, a little after the loop
    // would have taken this one.
    SetTimerAt(timer_.get(), wakeAt_, clock_);
    SetTimerAt(watchdogTimer_.get(), mainLoopAway_ ? wakeAt_ : wakeAt_ + kWatchdogGraceMicroseconds, clock_);
}

void TickAlarm::Cancel()
{
    pending_ = false;
    arming_.fetch_add(1);  // a post already on its way is dropped
    CancelWaitableTimer(timer_.get());
    CancelWaitableTimer(watchdogTimer_.get());
    RaiseSystemTimerResolution(false);
}

void TickAlarm::OnWaitSignalled()
{
    mainLoopAway_ = false;
    const int64_t late = clock_.NowMicroseconds() - wakeAt_;
    // Taken through the watchdog's post already, or cancelled; or a signal left from
    // an earlier arming, since Wine keeps an auto-reset timer's untaken signal through
    // CancelWaitableTimer and SetWaitableTimer (Windows clears it on SetWaitableTimer).
    // Timers do not go off early, so the timer still goes off for this arming.
    if (!pending_ || late < -SteadyTimer::kEarlyToleranceMicroseconds)
        return;
    if (late >= 0)
        LearnLateness(late);
    Notify();
}

bool TickAlarm::IsPost(const MSG& message) const
{
    return message.hwnd == window_ && message.message == message_;
}

void TickAlarm::TakePost(const MSG& message)
{
    OnPost(message.wParam, false);
}

void TickAlarm::OnPosted(WPARAM wParam)
{
    OnPost(wParam, true);
}

void TickAlarm::OnPost(WPARAM arming, bool mainLoopAway)
{
    // The main loop took this tick meanwhile, or the alarm was re-armed or cancelled.
    if (!pending_ || static_cast<uint32_t>(arming) != arming_.load())
        return;
    mainLoopAway_ = mainLoopAway;
    Notify();
}

void TickAlarm::Notify()
{
    pending_ = false;
    if (listener_)
        listener_();
}

// Asked for only while a tick is pending: a raised resolution costs the whole
// system power.
void TickAlarm::RaiseSystemTimerResolution(bool raise)
{
    if (resolution_)
        resolution_->Raise(raise);
}

SystemTimerResolution::SystemTimerResolution()
    : winmm_(L"winmm.dll"), begin_(winmm_.Find<PeriodFunction>("timeBeginPeriod")),
      end_(winmm_.Find<PeriodFunction>("timeEndPeriod"))
{
}

// Silent by design: without winmm, ticks come at the default resolution, late by up
// to 15.6 ms but on their grid.
void SystemTimerResolution::Raise(bool raise)
{
    if (raise == raised_ || !begin_ || !end_)
        return;
    raised_ = raise;
    (raise ? begin_ : end_)(1);
}

// A running average that a single late wake-up (a busy machine) barely moves.
void TickAlarm::LearnLateness(int64_t lateMicroseconds)
{
    const int64_t lateness = std::min(lateMicroseconds, kMaxLeadMicroseconds);
    lead_ += (lateness - lead_) / 8;
}

// Only waits and posts, which throw nothing: no barrier is needed at this thread's edge.
DWORD WINAPI TickAlarm::WatchdogLoop(void* self) noexcept
{
    auto& alarm = *static_cast<TickAlarm*>(self);
    const HANDLE handles[] = {alarm.quit_.get(), alarm.watchdogTimer_.get()};
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        alarm.wakeUps_.fetch_add(1);
        const WPARAM arming = alarm.arming_.load();
        // A lost wake-up would stall the cycle for good: while the window's queue
        // is full, try again each millisecond until the post is taken or we quit.
        while (!PostMessageW(alarm.window_, alarm.message_, arming, 0) && IsWindow(alarm.window_)) {
            if (WaitForSingleObject(alarm.quit_.get(), 1) == WAIT_OBJECT_0)
                return 0;
        }
    }
    return 0;
}

int RunMessageLoop(HWND dialog, TickAlarm& alarm)
{
    const HANDLE timer = alarm.WaitHandle();
    for (;;) {
        // MWMO_INPUTAVAILABLE: messages already in the queue end the wait too.
        const DWORD woke = MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        // The ticks run here, outside any window procedure: this loop is their barrier.
        if (woke == WAIT_OBJECT_0) {
            Guarded(dialog, [&] { alarm.OnWaitSignalled(); });
            continue;
        }
        // Cannot fail with a valid handle; should it, end rather than spin.
        if (woke == WAIT_FAILED)
            return 1;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return static_cast<int>(message.wParam);
            if (alarm.IsPost(message)) {
                Guarded(dialog, [&] { alarm.TakePost(message); });
                continue;
            }
            if (IsDialogMessageW(dialog, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

}  // namespace keyloom::desktop
