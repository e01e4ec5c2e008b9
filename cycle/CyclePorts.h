#pragma once

// The cycle's edges: what the platform-free code asks of the program around it. Each
// names where the program implements it and where the tests stand in for it.

#include <cstdint>
#include <optional>

namespace keyloom {

// Why the game takes no key from this program.
enum class Refusal {
    HigherRights,  // its window runs with higher rights (on Windows: as administrator)
    Other,         // it refuses them, or the system drops them, for another reason
};

// A window as the platform names it; 0 names none.
// Program: desktop::IdOf and desktop::WindowOf (desktop/WindowHandle.h) convert an HWND.
// Tests: kGame, kOtherGame (tests/cycle/FakeGames.h).
using WindowId = uintptr_t;

// The periodic timer that drives the cycle; its ticks reach KeyCycle::Timer1Timer.
// Program: SteadyTimer (cycle/SteadyTimer.h); the bench's ReArmedTimer (bench/CycleBench.cpp).
// Tests: the real SteadyTimer over a FakeAlarm (tests/cycle/SimulatedLoop.h).
class CycleTimer {
public:
    virtual void SetInterval(uint32_t milliseconds) = 0;
    // Sets the interval and counts it from the last tick's due time, not from now: a
    // step that had to wait past its tick keeps the next one on the grid.
    virtual void SetIntervalFromLastTick(uint32_t milliseconds) = 0;
    virtual void SetEnabled(bool enabled) = 0;

protected:
    ~CycleTimer() = default;
};

// Delivers key steps to the target window.
// Program: KeyPresser (cycle/KeyPresser.h); the bench's PlainSendSink (bench/CycleBench.cpp).
// Tests: SimulatedLoop (tests/cycle/SimulatedLoop.h).
class KeySink {
public:
    // Brings what is known of the target's last key-down up to date: forgets it when
    // the window is gone, probes the window when it has waited long, and tells a drop
    // once one is shown (TargetEvents::TargetRefusedKeys). Called before TargetBusy.
    virtual void FollowUpOutstanding() = 0;
    // Whether the target has yet to handle the last key-down sent to it, so that a key
    // pressed now has to wait (KeyCycle then waits for TargetEvents::TargetReady).
    virtual bool TargetBusy() const = 0;
    // Sends one key; a refusal when the target takes no key of this program. Called
    // only while the target is not busy.
    virtual std::optional<Refusal> PressKey(uint8_t code) = 0;
    // The cycle stopped: a key the target has not taken yet is let go of, so that it
    // is not left held.
    virtual void ReleaseKey() = 0;

protected:
    ~KeySink() = default;
};

// What the key sink tells the cycle between ticks.
// Program: KeyWorker (cycle/KeyWorker.h), which hands them on to KeyCycle.
// Tests: ToldEvents (tests/cycle/KeyPresserTest.cpp).
class TargetEvents {
public:
    // The target handled the last key-down sent to it: it is busy no longer.
    virtual void TargetReady() = 0;
    // The target turned out to refuse the keys: the system dropped a key-down, or
    // a window of higher rights never answered.
    virtual void TargetRefusedKeys(Refusal refusal) = 0;

protected:
    ~TargetEvents() = default;
};

// What the cycle tells the program around it.
// Program: desktop::KeyThreadLoop (desktop/KeyThreadLoop.h).
// Tests: RecordedEvents (tests/cycle/SimulatedLoop.h); NoEvents, StartsSeen (tests/cycle/KeyWorkerTest.cpp).
class CycleEvents {
public:
    virtual void CycleStarted() = 0;
    virtual void CycleStopped() = 0;
    // The target refused the keys; the cycle has stopped.
    virtual void KeysRefused(Refusal refusal) = 0;

protected:
    ~CycleEvents() = default;
};

// The game windows' message queues, as the platform offers them.
// Program: desktop::WindowMessages (desktop/WindowMessages.h).
// Tests: FakeGames (tests/cycle/FakeGames.h).
class TargetQueue {
public:
    enum class Result { Queued, Gone, Refused };
    struct Handover {
        Result result;
        // Names the queued message when it is reported handled (KeyPresser::OnHandled);
        // never 0, and never the same for two messages.
        uint32_t ticket = 0;
        Refusal refusal = Refusal::Other;  // why, when Refused
    };

    // Each queues a message for `window` and returns at once, without waiting for the
    // window, which handles it after every message queued for it before. Gone when
    // the window does not exist (any more); Refused when it exists and does not take
    // the message from this program.
    // Once the window has handled a key-down or a probe, the platform reports its
    // ticket to KeyPresser::OnHandled on this thread.
    virtual Handover QueueKeyDown(WindowId window, uint8_t code) = 0;
    // Nothing waits for the key-up, so no report of it is asked for, and a key-up that
    // cannot be queued changes nothing: its key-down went nowhere either.
    virtual void QueueKeyUp(WindowId window, uint8_t code) = 0;
    // A message the window only answers, queued behind the keys: its report shows
    // that the window has read everything queued before it.
    virtual Handover QueueProbe(WindowId window) = 0;
    virtual bool Exists(WindowId window) const = 0;
    // Whether the window's program runs with higher rights than this one. Such a
    // window may still take this program's keys; asked only to word a refusal, and
    // true where the system refuses to say while it admits the program exists.
    virtual bool RunsWithHigherRights(WindowId window) const = 0;

protected:
    ~TargetQueue() = default;
};

// A one-shot wake-up the platform provides. When it goes off, the platform calls
// SteadyTimer::OnAlarm on the thread that owns the timer. It may go off a little
// early, late, or once more after being re-armed or cancelled.
// Program: desktop::TickAlarm (desktop/TickAlarm.h); the bench's FloorAlarm (bench/CycleBench.cpp).
// Tests: FakeAlarm (tests/cycle/SimulatedLoop.h).
class Alarm {
public:
    virtual void ArmAt(int64_t dueMicroseconds) = 0;
    virtual void Cancel() = 0;

protected:
    ~Alarm() = default;
};

}  // namespace keyloom
