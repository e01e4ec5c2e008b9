#pragma once

#include <cstdint>
#include <string>

#include "CyclePorts.h"

namespace keyloom {

inline constexpr int kMinInterval = 10;
inline constexpr int kMaxInterval = 20000;

// A field can briefly hold any typed number; the timer only ever gets 10..20000 ms,
// so 0 cannot silence a running cycle and a negative value cannot become ~49 days.
uint32_t ClampInterval(int milliseconds);

// The start/stop toggle and the timed walk over the key sequence. A space is a
// pause step; any other byte is delivered unchanged as a key code. In the program
// every member runs on the key thread (desktop/KeyThreadLoop), whose worker
// (KeyWorker) owns the cycle.
//
// A key step whose target has not yet handled the key before waits: the position
// stays, ticks that come meanwhile change nothing, and the key goes the moment the
// target is ready, the next tick then due one wait after the tick it waited from.
// So every key of the sequence reaches the game, in order, however slowly the game
// reads them; a pause never waits.
class KeyCycle final {
public:
    KeyCycle(CycleTimer& timer, KeySink& keys, CycleEvents* events = nullptr);

    // The hotkey, as the key thread takes the window's request: stops a running cycle,
    // or starts one with `text`, the key sequence field's text at the press, and the
    // click wait. `click` and `skip` are the waits' values at the press, kept either way.
    void Toggle(std::string text, int click, int skip);
    // The player changed a wait: every tick from now on chooses its wait from these.
    void SetWaits(int click, int skip);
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

    // What the key sink tells between ticks (TargetEvents, handed on by KeyWorker).
    void TargetReady();
    void TargetRefusedKeys(Refusal refusal);

    const std::string& Sequence() const { return sequence_; }
    int32_t Position() const { return position_; }
    bool Running() const { return running_; }
    // A key step is due and waits for the target.
    bool KeyWaiting() const { return waiting_; }

private:
    void Step();
    void TakeStep(bool waited);
    // Asking may find that the target refuses the keys, which stops the cycle.
    bool TargetStillBusy();
    void Refuse(Refusal refusal);
    char StepAtPosition() const;
    bool NextStepIsPause() const;

    CycleTimer& timer_;
    KeySink& keys_;
    CycleEvents* events_;
    // The waits as the window's fields last gave them, unclamped; each tick clamps
    // the one it uses.
    int click_ = kMinInterval;
    int skip_ = kMinInterval;
    std::string sequence_;
    int32_t position_ = 0;
    bool running_ = false;
    bool waiting_ = false;
};

}  // namespace keyloom
