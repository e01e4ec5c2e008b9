#pragma once

#include <cstdint>

#include "KeyCycle.h"

namespace keyloom {

// The messages a key press sends to the target window, as the platform offers them.
class TargetMessages {
public:
    // Sends the key's down (or up) message and waits a bounded time for the target
    // to handle it; false when it did not in time, or there is no target.
    virtual bool SendKey(bool down, uint8_t code) = 0;
    // Posts the key's up message: it arrives after whatever is still pending for
    // the target, however late. Nothing when there is no target.
    virtual void PostKeyUp(uint8_t code) = 0;
    // Whether the target answers a message within a short wait now.
    virtual bool Answers() = 0;

protected:
    ~TargetMessages() = default;
};

// Presses each key in the target window as a key-down/key-up pair, with at most one
// key-down outstanding. A send that timed out may still be delivered (Windows keeps
// it for the target; Wine drops it), so a target that stopped answering would get
// every stalled tick's key at once when it recovers. Once a send times out, the
// key's up message goes by post, so no key is left held, and later keys are dropped
// until the target answers again.
class KeyPresser final : public KeySink {
public:
    explicit KeyPresser(TargetMessages& target) : target_(target) {}

    void PressKey(uint8_t code) override;
    // Another target: what the last one left unanswered does not hold for it.
    void TargetChanged() { awaitingAnswer_ = false; }
    // Whether a key timed out and the target has not answered since.
    bool AwaitingAnswer() const { return awaitingAnswer_; }

private:
    TargetMessages& target_;
    bool awaitingAnswer_ = false;
};

}  // namespace keyloom
