#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace keyloom {

// Why the game takes no key from this program.
enum class Refusal {
    HigherRights,  // its window runs with higher rights (on Windows: as administrator)
    Other,         // it refuses them, or the system drops them, for another reason
};

// The periodic timer that drives the cycle; its ticks reach KeyCycle::Timer1Timer.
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

// The two waits as the main window's fields give them now, read afresh at every tick.
class CycleFields {
public:
    virtual int ClickIntervalValue() const = 0;
    virtual int SkipIntervalValue() const = 0;

protected:
    ~CycleFields() = default;
};

// Delivers key steps to the target window.
class KeySink {
public:
    // Whether the target has yet to handle the last key-down sent to it, so that a key
    // pressed now has to wait (KeyCycle then waits for TargetEvents::TargetReady).
    virtual bool TargetBusy() = 0;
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
class CycleEvents {
public:
    virtual void CycleStarted() = 0;
    virtual void CycleStopped() = 0;
    // The target refused the keys; the cycle has stopped.
    virtual void KeysRefused(Refusal refusal) = 0;

protected:
    ~CycleEvents() = default;
};

inline constexpr int kMinInterval = 10;
inline constexpr int kMaxInterval = 20000;

// A field can briefly hold any typed number; the timer only ever gets 10..20000 ms,
// so 0 cannot silence a running cycle and a negative value cannot become ~49 days.
uint32_t ClampInterval(int milliseconds);

// The start/stop toggle and the timed walk over the key sequence. A space is a
// pause step; any other byte is delivered unchanged as a key code. In the program
// every member runs on the key thread (desktop/KeyThread), which owns the cycle.
//
// A key step whose target has not yet handled the key before waits: the position
// stays, ticks that come meanwhile change nothing, and the key goes the moment the
// target is ready, the next tick then due one wait after the tick it waited from.
// So every key of the sequence reaches the game, in order, however slowly the game
// reads them; a pause never waits.
class KeyCycle final : public TargetEvents {
public:
    KeyCycle(CycleTimer& timer, const CycleFields& fields, KeySink& keys, CycleEvents* events = nullptr);

    // The hotkey, as the key thread takes the window's request: stops a running cycle,
    // or starts one with `text`, the key sequence field's text at the press, and the
    // click wait's current value.
    void WMHotKey(std::string text);
    // Key thread.
    void StartCycle(int interval, std::string text);
    // Key thread: the hotkey, a refusal, a failing tick or the program's end.
    void StopCycle();
    // Key thread, at each tick of Timer1: deliver the key at Position, choose the next
    // wait, advance; or wait for the target.
    void Timer1Timer();
    // The player picked another target: a key waiting for the old one goes to it as
    // soon as it can.
    void TargetChanged();

    void TargetReady() override;
    void TargetRefusedKeys(Refusal refusal) override;

    const std::string& Sequence() const { return sequence_; }
    int32_t Position() const { return position_; }
    bool Running() const { return running_; }
    // A key step is due and waits for the target.
    bool KeyWaiting() const { return waiting_; }

private:
    void Step();
    void TakeStep(bool waited);
    void Refuse(Refusal refusal);
    char StepAtPosition() const;
    bool NextStepIsPause() const;

    CycleTimer& timer_;
    const CycleFields& fields_;
    KeySink& keys_;
    CycleEvents* events_;
    std::string sequence_;
    int32_t position_ = 0;
    bool running_ = false;
    bool waiting_ = false;
};

}  // namespace keyloom
