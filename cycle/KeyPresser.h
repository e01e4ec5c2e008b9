#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Clock.h"
#include "KeyCycle.h"

namespace keyloom {

// A window as the platform names it; 0 names none.
using WindowId = uintptr_t;

// The game windows' message queues, as the platform offers them.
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

    KeyPresser(TargetQueue& windows, const Clock& clock) : windows_(windows), clock_(clock) {}

    void SetEvents(TargetEvents* events) { events_ = events; }

    WindowId TargetWindow() const { return target_; }
    // The last target gets the up of a key still on its way first.
    void SetTargetWindow(WindowId window);

    // Also forgets the outstanding key-down of a window that is gone, probes the
    // target when its key-down has waited long, and tells a drop once it is shown.
    bool TargetBusy() override;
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
        std::optional<int64_t> probeAnsweredAtMicroseconds{};
        uint32_t confirmTicket = 0;  // the second probe, once the first was answered; 0 until sent
        bool rightsAsked = false;    // whether an unanswered probe made the window's rights tell
    };

    std::vector<Outstanding>::iterator Find(WindowId window);
    void Release(Outstanding& key);
    // Probes, or tells the drop, as the key's wait calls for; false when the key is
    // no longer outstanding.
    bool FollowUp(Outstanding& key);
    bool Probe(Outstanding& key, uint32_t Outstanding::*ticket);
    void Drop(WindowId window, Refusal reported);
    Refusal WordsFor(WindowId window, Refusal reported) const;
    void ForgetGoneWindows();

    TargetQueue& windows_;
    const Clock& clock_;
    TargetEvents* events_ = nullptr;
    WindowId target_ = 0;
    std::vector<Outstanding> outstanding_;  // queued key-downs not handled yet, one a window at most
};

}  // namespace keyloom
