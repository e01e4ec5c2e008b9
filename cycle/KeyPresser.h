#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Clock.h"
#include "CyclePorts.h"

namespace keyloom {

// Presses each key in the target window as a key-down and then a key-up, and never
// waits for the target: a game handles its messages once per frame, and a key sent
// with a wait would hold this thread for one or two of them.
// - The key-up is queued once the target has handled the key-down: the key is never
//   let go of before the target saw it pressed.
// - A window has at most one key-down outstanding: until it has handled one, it is
//   busy, and the cycle's next key waits (TargetEvents::TargetReady tells the end of
//   the wait). So a game that hangs gets no burst of keys when it recovers.
// - An outstanding key-down is remembered for its window until its report comes or
//   the window is gone, across stops and starts of the cycle and other picks.
// - ReleaseKey queues the outstanding key's up at once, right behind its down, so no
//   key is left held when the cycle stops, the target changes or the program ends.
// - A key-down the system accepted but dropped (as Windows may with a window of
//   higher rights) would never be reported: a key that waits long for one probes the
//   window. A probe answered before the key-down does not prove the drop, since a
//   game that reads its queue inside a key's handling (PeekMessage, a modal loop, a
//   send to another thread) answers later messages before it returns from that key.
//   The key's up is queued at once, and the drop is told only when the window answers
//   a second probe, a grace time later, while the key-down is still unreported.
// - A window of higher rights that answers neither the key-down nor the probe within
//   the grace is told as refused for its rights; any other window that answers
//   nothing hangs, and is told nothing.
// - Refusals are worded by the window's rights: a window of higher rights gets the
//   words about rights, however the system refused.
// In the program everything here runs on the key thread, which sends the messages
// and so gets their reports.
class KeyPresser final : public KeySink {
public:
    // How long a key-down stays unreported before the window is probed: longer than a
    // frame of any game that still runs, short enough to tell a drop within seconds.
    static constexpr int64_t kProbeAfterMicroseconds = 1'000'000;
    // How long a window that answered the probe has to report the key-down before it
    // is probed again, which then tells the drop; and how long a window of higher
    // rights has to answer either. A game held up inside a key (a loading screen, a
    // disk hitch) that reads its queue meanwhile mostly finishes that key within a
    // second or two; a drop is still told about 3 s after its key-down.
    static constexpr int64_t kDropGraceMicroseconds = 2'000'000;

    // `events` hears of the target's readiness and refusals between ticks.
    KeyPresser(TargetQueue& windows, const Clock& clock, TargetEvents& events)
        : windows_(windows), clock_(clock), events_(events)
    {
    }

    // The last target gets the up of a key still on its way first.
    void SetTargetWindow(WindowId window);

    void FollowUpOutstanding() override;
    bool TargetBusy() const override;
    std::optional<Refusal> PressKey(uint8_t code) override;
    void ReleaseKey() override;

    // The window handled the message with this ticket.
    void OnHandled(uint32_t ticket);
    // Lets go of every key still on its way, to any window: the program ends.
    void ReleaseAll();

    bool KeyDownOutstanding(WindowId window) const;

private:
    struct Outstanding {
        WindowId window;
        uint8_t code;
        uint32_t ticket;
        int64_t sentAtMicroseconds;
        bool upQueued = false;
        uint32_t probeTicket = 0;          // 0 until probed
        int64_t probedAtMicroseconds = 0;  // when the last probe went
        std::optional<int64_t> probeAnsweredAtMicroseconds = std::nullopt;
        uint32_t confirmTicket = 0;  // the second probe, once the first was answered; 0 until sent
        bool rightsAsked = false;    // whether an unanswered probe made the window's rights tell
    };

    std::vector<Outstanding>::iterator Find(WindowId window);
    void Release(Outstanding& key);
    // Probes, or tells the drop, as the key's wait calls for.
    void FollowUp(Outstanding& key);
    // Probes the key's window; `ticket`, one of the key's fields, takes the probe's ticket.
    // A window that refuses the probe, or is gone, loses the key, and the field with it.
    void Probe(Outstanding& key, uint32_t& ticket);
    void Drop(WindowId window, Refusal reported);
    Refusal WordsFor(WindowId window, Refusal reported) const;
    void ForgetGoneWindows();

    TargetQueue& windows_;
    const Clock& clock_;
    TargetEvents& events_;
    WindowId target_ = 0;
    std::vector<Outstanding> outstanding_;  // queued key-downs not handled yet, one a window at most
};

}  // namespace keyloom
