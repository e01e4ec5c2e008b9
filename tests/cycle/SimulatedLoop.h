#pragma once

// A message loop in simulated time: a fake clock and alarm drive the real
// SteadyTimer and KeyCycle, and every tick and key is recorded with its time.

#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "KeyCycle.h"
#include "SteadyTimer.h"

namespace keyloom::testing {

constexpr int64_t Ms(int64_t milliseconds)
{
    return milliseconds * 1000;
}

class FakeClock final : public Clock {
public:
    int64_t NowMicroseconds() const override { return now; }
    int64_t now = 0;
};

class FakeAlarm final : public Alarm {
public:
    void ArmAt(int64_t dueMicroseconds) override { due = dueMicroseconds; }
    void Cancel() override { due.reset(); }
    std::optional<int64_t> due;
};

// The window's fields, as the hotkey and a change of a wait hand them to the cycle.
struct Fields {
    std::string text = "1";  // the key sequence field, which the hotkey reads
    int click = 500;
    int skip = 500;
};

struct Step {
    int64_t atMs;
    std::optional<uint8_t> key;  // empty for a pause step
    bool operator==(const Step&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Step& step)
{
    out << step.atMs << "ms:";
    if (step.key)
        return out << "key 0x" << std::hex << int{*step.key} << std::dec;
    return out << "pause";
}

// What the cycle told, in order.
class RecordedEvents final : public CycleEvents {
public:
    void CycleStarted() override { told.push_back("started"); }
    void CycleStopped() override { told.push_back("stopped"); }
    void KeysRefused(Refusal refusal) override
    {
        told.push_back(refusal == Refusal::HigherRights ? "refused: higher rights" : "refused");
    }
    std::vector<std::string> told;
};

// The cycle against a key sink whose answers the test sets; each step is recorded
// with the time it was taken, a key step that waited at the time the target got ready.
class SimulatedLoop : public KeySink {
public:
    // The key thread hears of the waits before any hotkey, as the window tells them
    // once the thread has started.
    explicit SimulatedLoop(int click = 500, int skip = 500) : fields{"1", click, skip} { PostWaits(); }

    // The hotkey, with the fields as they are at the press.
    void PressHotkey() { PressHotkey(fields.text); }
    void PressHotkey(std::string text) { cycle.Toggle(std::move(text), fields.click, fields.skip); }
    // The player changed a wait.
    void PostWaits() { cycle.SetWaits(fields.click, fields.skip); }

    // A refusal the target turns out to have as it is followed up stops the cycle
    // there; the key it was busy with is forgotten.
    void FollowUpOutstanding() override
    {
        if (const std::optional<Refusal> refusal = std::exchange(refusesWhenAsked, std::nullopt)) {
            targetBusy = false;
            cycle.TargetRefusedKeys(*refusal);
        }
    }
    bool TargetBusy() const override { return targetBusy; }
    // The key is recorded as sent before a failure: memory may run out remembering it.
    std::optional<Refusal> PressKey(uint8_t code) override
    {
        steps.back().key = code;
        if (failsToRemember)
            throw std::bad_alloc();
        return refusesKeys;
    }
    void ReleaseKey() override { ++releases; }

    // The target handles the key-down it was busy with at `atMs`.
    void TargetReadyAt(int64_t atMs)
    {
        RunUntil(atMs);
        targetBusy = false;
        RunBesideTicks(atMs, [this] { cycle.TargetReady(); });
    }
    // The player picks another target at `atMs`; it is busy as `targetBusy` says.
    void TargetChangedAt(int64_t atMs)
    {
        RunBesideTicks(atMs, [this] { cycle.TargetChanged(); });
    }

    // Fires every alarm due up to `untilMs`, each `lateness(dueMicroseconds)` late.
    void RunUntil(int64_t untilMs)
    {
        while (alarm.due && *alarm.due + lateness(*alarm.due) <= Ms(untilMs)) {
            clock.now = *alarm.due + lateness(*alarm.due);
            alarm.due.reset();
            timer.OnAlarm();
        }
        clock.now = Ms(untilMs);
    }

    // Starts with the hotkey at time 0 and runs for `ms`.
    std::vector<Step> RunFor(int64_t ms)
    {
        PressHotkey();
        RunUntil(ms);
        return steps;
    }

    // Runs until `atMs`, then `event`, recording a key step it may take.
    template <typename Event>
    void RunBesideTicks(int64_t atMs, Event event)
    {
        RunUntil(atMs);
        steps.push_back({clock.now / 1000, std::nullopt});
        event();
        if (!steps.back().key)
            steps.pop_back();  // no key was waiting
    }

    FakeClock clock;
    FakeAlarm alarm;
    Fields fields;
    SteadyTimer timer{clock, alarm, [this] { Tick(); }};
    RecordedEvents events;
    KeyCycle cycle{timer, *this, &events};
    std::function<int64_t(int64_t)> lateness = [](int64_t) { return int64_t{0}; };
    std::vector<Step> steps;
    int releases = 0;
    bool targetBusy = false;
    std::optional<Refusal> refusesKeys;
    std::optional<Refusal> refusesWhenAsked;
    bool failsToRemember = false;

private:
    void Tick()
    {
        steps.push_back({clock.now / 1000, std::nullopt});
        cycle.Timer1Timer();
        // No step: the key waits, or the cycle stopped before taking one.
        if (cycle.KeyWaiting() || (!cycle.Running() && !steps.back().key))
            steps.pop_back();
    }
};

}  // namespace keyloom::testing
