#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "ScopedHandle.h"
#include "SteadyTimer.h"
#include "SystemDll.h"

namespace keyloom::desktop {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION: Windows 10 1803 and later (and Wine);
// older systems refuse the flag.
inline constexpr DWORD kCreateWaitableTimerHighResolution = 0x00000002;

// The performance counter in microseconds.
class PerformanceClock final : public Clock {
public:
    PerformanceClock();
    int64_t NowMicroseconds() const override;

private:
    int64_t ticksPerSecond_;
};

// Sets a waitable timer to go off once at `atMicroseconds` on `clock`, or at once
// when that has passed. The due time is relative, following the performance counter,
// not the wall clock, so a change of the system time cannot move it. False when the
// timer could not be set.
bool SetTimerAt(HANDLE timer, int64_t atMicroseconds, const PerformanceClock& clock);

// The system timer's resolution, raised to 1 ms on request. A plain waitable timer
// wakes at that resolution (15.6 ms by default); a high-resolution one does not need
// it. winmm, which sets it, is loaded, from the system folder, only when this is made.
class SystemTimerResolution {
public:
    SystemTimerResolution();
    ~SystemTimerResolution() { Raise(false); }
    SystemTimerResolution(const SystemTimerResolution&) = delete;
    SystemTimerResolution& operator=(const SystemTimerResolution&) = delete;

    void Raise(bool raise);

private:
    using PeriodFunction = UINT WINAPI(UINT);

    SystemDll winmm_;
    PeriodFunction* begin_;
    PeriodFunction* end_;
    bool raised_ = false;
};

// Wakes the UI thread at a due time and calls the listener there.
// The thread's own message loop (RunMessageLoop) waits on the alarm's timer beside
// its message queue, so a tick costs one timer wake-up and no message. When that
// loop has not taken a tick kWatchdogGraceMicroseconds after its wake-up time (a
// modal loop runs: a message box, a window being dragged or sized, a scroll bar
// being dragged; or the machine or a handler is slow), a watchdog thread posts
// `message` to `window` instead. A modal loop dispatches it and the window
// procedure hands it to OnPosted; after such a tick the watchdog wakes on time
// itself, until the main loop takes a tick again. Each arming goes off once at
// most, whichever way comes first. While nothing is armed neither timer runs and
// the watchdog thread sleeps.
// Platform timers wake late by a fairly steady amount (about 0.7 ms under Wine);
// the alarm learns that amount from the main loop's wake-ups and wakes that much
// early, within what SteadyTimer accepts as due.
class TickAlarm final : public Alarm {
public:
    static constexpr int64_t kMaxLeadMicroseconds = SteadyTimer::kEarlyToleranceMicroseconds * 4 / 5;
    // Longer than a tick usually takes, so that a slow tick seldom wakes the
    // watchdog for nothing (the tick's key presses come before the next arming);
    // shorter than the shortest interval, so that the first tick in a modal loop is
    // late but still on its grid.
    static constexpr int64_t kWatchdogGraceMicroseconds = 8000;

    // Throws std::system_error when a timer or the watchdog thread cannot be created.
    TickAlarm(HWND window, UINT message, const PerformanceClock& clock);
    ~TickAlarm();
    TickAlarm(const TickAlarm&) = delete;
    TickAlarm& operator=(const TickAlarm&) = delete;

    // Called on the UI thread each time the alarm goes off.
    void OnAlarm(std::function<void()> listener);

    void ArmAt(int64_t dueMicroseconds) override;
    void Cancel() override;

    // The timer the UI thread's message loop waits on, and what it calls when the
    // timer is signalled.
    HANDLE WaitHandle() const { return timer_.get(); }
    void OnWaitSignalled();
    // Whether a message RunMessageLoop takes is the watchdog's post, which the alarm
    // then takes (TakePost): the main loop is back, the tick was only late.
    bool IsPost(const MSG& message) const;
    void TakePost(const MSG& message);
    // What the window procedure calls when `message` arrives: a modal loop
    // dispatched it.
    void OnPosted(WPARAM wParam);

    bool HighResolution() const { return highResolution_; }
    // How many times the watchdog has gone off to post a tick.
    uint32_t WatchdogWakeUps() const { return wakeUps_.load(); }

private:
    static DWORD WINAPI WatchdogLoop(void* self) noexcept;
    void LearnLateness(int64_t lateMicroseconds);
    void RaiseSystemTimerResolution(bool raise);
    void OnPost(WPARAM arming, bool mainLoopAway);
    void Notify();

    HWND window_;
    UINT message_;
    const PerformanceClock& clock_;
    std::function<void()> listener_;
    bool highResolution_ = false;
    // Only where there is no high-resolution timer (before Windows 10 1803).
    std::optional<SystemTimerResolution> resolution_;
    bool pending_ = false;       // armed and not gone off yet
    bool mainLoopAway_ = false;  // the last tick came from the watchdog
    int64_t wakeAt_ = 0;
    int64_t lead_ = 0;
    std::atomic<uint32_t> arming_{0};  // counts ArmAt and Cancel; the watchdog posts it
    std::atomic<uint32_t> wakeUps_{0};
    ScopedHandle timer_;
    ScopedHandle watchdogTimer_;
    ScopedHandle quit_;
    ScopedHandle watchdog_;
};

// The UI thread's message loop, until WM_QUIT; returns its exit code. Waits on the
// alarm's timer beside the message queue and hands the alarm its wake-ups. Tab and
// the arrow keys move between the controls of `dialog`, as in a dialog.
int RunMessageLoop(HWND dialog, TickAlarm& alarm);

}  // namespace keyloom::desktop
