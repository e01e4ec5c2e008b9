#pragma once

#include <cstdint>
#include <optional>

#include "KeyCycle.h"

namespace keyloom {

// The target window's message queue, as the platform offers it.
class TargetQueue {
public:
    enum class Result { Queued, Gone, Refused };
    struct Handover {
        Result result;
        // Names the queued key-down when it is reported handled (KeyPresser::OnHandled);
        // never 0, and never the same for two messages.
        uint32_t ticket = 0;
    };

    // Each queues the key's message for the target and returns at once, without
    // waiting for the target, which handles it after every message queued for it
    // before. Gone when there is no target window (any more); Refused when the target
    // does not accept messages from this program.
    // Once the target has handled the key-down, the platform reports its ticket to
    // KeyPresser::OnHandled on this thread.
    virtual Handover QueueKeyDown(uint8_t code) = 0;
    // Nothing waits for the key-up, so no report of it is asked for.
    virtual Result QueueKeyUp(uint8_t code) = 0;
    // Whether the target window still exists.
    virtual bool Exists() const = 0;

protected:
    ~TargetQueue() = default;
};

// Presses each key in the target window as a key-down and then a key-up, and never
// waits for the target: a game handles its messages once per frame, and a key sent
// with a wait would hold this thread for one or two of them.
// - The key-up is queued once the target has handled the key-down, so the target
//   sees the key held across at least one of its frames.
// - At most one key-down is outstanding: a key due before the target has handled the
//   last key-down is skipped. A target that stops answering gets one key, not a burst
//   when it recovers; a key-up still queued does not hold the next key back, as the
//   target handles its messages in order.
// - ReleaseKey queues the outstanding key's up at once, right behind its down, so no
//   key is left held when the cycle stops, the target changes or the program ends.
class KeyPresser final : public KeySink {
public:
    explicit KeyPresser(TargetQueue& target) : target_(target) {}

    // False when the target refused the key-down.
    bool PressKey(uint8_t code) override;
    void ReleaseKey() override;
    // The target handled the message with this ticket.
    void OnHandled(uint32_t ticket);

    bool KeyDownOutstanding() const { return keyDown_.has_value(); }

private:
    struct Outstanding {
        uint8_t code;
        uint32_t ticket;
    };

    void QueueKeyUp();

    TargetQueue& target_;
    std::optional<Outstanding> keyDown_;  // queued, and not handled yet
};

}  // namespace keyloom
