#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "ScopedHandle.h"
#include "SteadyTimer.h"

namespace keyloom::desktop {

// The performance counter in microseconds.
class PerformanceClock final : public Clock {
public:
    PerformanceClock();
    int64_t NowMicroseconds() const override;

private:
    int64_t ticksPerSecond_;
};

// Wakes a window's thread at a due time by posting `message` to `window`.
// A small thread waits on a waitable timer so that the wake-up is a posted
// message: modal loops (a message box, a window being dragged or sized) dispatch
// it too, and the tick itself still runs on the window's thread. While nothing is
// armed the thread sleeps without wake-ups.
// Platform timers wake late by a fairly steady amount (about 0.7 ms under Wine);
// the alarm learns that amount and wakes that much early, within what
// SteadyTimer accepts as due.
class PostingAlarm final : public Alarm {
public:
    static constexpr int64_t kMaxLeadMicroseconds = SteadyTimer::kEarlyToleranceMicroseconds * 4 / 5;

    // Throws std::system_error when the timer or its thread cannot be created.
    PostingAlarm(HWND window, UINT message, const PerformanceClock& clock);
    ~PostingAlarm();
    PostingAlarm(const PostingAlarm&) = delete;
    PostingAlarm& operator=(const PostingAlarm&) = delete;

    void ArmAt(int64_t dueMicroseconds) override;
    void Cancel() override;

    bool HighResolution() const { return highResolution_; }

private:
    static DWORD WINAPI WaitLoop(void* self);
    void LearnLateness(int64_t lateMicroseconds);
    void RaiseSystemTimerResolution(bool raise);

    HWND window_;
    UINT message_;
    const PerformanceClock& clock_;
    bool highResolution_ = false;
    bool resolutionRaised_ = false;
    std::atomic<int64_t> wakeAt_{0};
    std::atomic<int64_t> lead_{0};  // written by the waiting thread only
    ScopedHandle timer_;
    ScopedHandle quit_;
    ScopedHandle thread_;
};

}  // namespace keyloom::desktop
