#pragma once

#include <cstdint>
#include <string>

namespace keyloom {

// The periodic timer that drives the cycle; its ticks reach KeyCycle::Timer1Timer.
class CycleTimer {
public:
    virtual void SetInterval(uint32_t milliseconds) = 0;
    virtual void SetEnabled(bool enabled) = 0;

protected:
    ~CycleTimer() = default;
};

// The main window's fields, read afresh each time the cycle needs a value.
class CycleFields {
public:
    // The key sequence field, as bytes of the system's ANSI code page.
    virtual std::string KeySequenceText() const = 0;
    virtual int ClickIntervalValue() const = 0;
    virtual int SkipIntervalValue() const = 0;

protected:
    ~CycleFields() = default;
};

// Delivers one key step to the target window.
class KeySink {
public:
    // False when the target refuses this program's keys (on Windows, a window that
    // runs with higher rights): no key of the cycle can reach it.
    virtual bool PressKey(uint8_t code) = 0;
    // The cycle stopped: a key the target has not taken yet is let go of, so that it
    // is not left held.
    virtual void ReleaseKey() = 0;

protected:
    ~KeySink() = default;
};

// What the cycle tells the program around it.
class CycleEvents {
public:
    virtual void CycleStarted() = 0;
    virtual void CycleStopped() = 0;
    // The target refused a key; the cycle has stopped.
    virtual void KeysRefused() = 0;

protected:
    ~CycleEvents() = default;
};

inline constexpr int kMinInterval = 10;
inline constexpr int kMaxInterval = 20000;

// A field can briefly hold any typed number; the timer only ever gets 10..20000 ms,
// so 0 cannot silence a running cycle and a negative value cannot become ~49 days.
uint32_t ClampInterval(int milliseconds);

// The start/stop toggle and the timed walk over the key sequence. A space is a
// pause step; any other byte is delivered unchanged as a key code.
class KeyCycle {
public:
    KeyCycle(CycleTimer& timer, const CycleFields& fields, KeySink& keys, CycleEvents* events = nullptr);

    // The hotkey: stops a running cycle, or starts one from the fields' current values.
    void WMHotKey();
    void StartCycle(int interval, std::string text);
    void StopCycle();
    // One step: deliver the key at Position, choose the next wait, advance.
    void Timer1Timer();

    const std::string& Sequence() const { return sequence_; }
    int32_t Position() const { return position_; }
    bool Running() const { return running_; }

private:
    void Step();
    bool NextStepIsPause() const;

    CycleTimer& timer_;
    const CycleFields& fields_;
    KeySink& keys_;
    CycleEvents* events_;
    std::string sequence_;
    int32_t position_ = 0;
    bool running_ = false;
};

}  // namespace keyloom
