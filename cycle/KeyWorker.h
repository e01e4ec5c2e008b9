#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "CycleRequest.h"
#include "KeyCycle.h"
#include "KeyPresser.h"
#include "Mailbox.h"
#include "SteadyTimer.h"

namespace keyloom {

// Everything the thread that presses the keys owns, without the platform: the cycle,
// its timer Timer1 and the key presser, and the window's requests, which reach it
// through a mailbox. The thread takes the game's reports (OnHandled), the requests
// (TakeRequests) and the alarm's wake-ups (OnAlarm); nothing else touches what it
// owns, so none of it needs a lock.
class KeyWorker final : private CycleFields {
public:
    // `wake` tells the thread that requests wait (see Mailbox).
    KeyWorker(const Clock& clock, Alarm& alarm, TargetQueue& windows, CycleEvents& events, std::function<bool()> wake);

    // Any thread: queues a request for the key thread.
    void Post(CycleRequest request) { requests_.Put(std::move(request)); }

    // The key thread, from here on.
    // Applies every request waiting, in order. One that fails stops the cycle and is
    // handed to `failed` inside its catch block; those after it still apply. False
    // once a request has asked the thread to end: every key is let go of then.
    bool TakeRequests(const std::function<void()>& failed);
    // The alarm went off: perhaps a tick (Timer1Timer).
    void OnAlarm() { Timer1.OnAlarm(); }
    // The game's report of a handled message.
    void OnHandled(uint32_t ticket) { presser_.OnHandled(ticket); }
    // The thread ends: the cycle stops and every key still on its way is let go of.
    void End();

    const KeyCycle& Cycle() const { return cycle_; }

private:
    bool Apply(CycleRequest& request);
    int ClickIntervalValue() const override { return click_; }
    int SkipIntervalValue() const override { return skip_; }

    Mailbox<CycleRequest> requests_;
    int click_ = kMinInterval;
    int skip_ = kMinInterval;
    SteadyTimer Timer1;
    KeyPresser presser_;
    KeyCycle cycle_;
};

}  // namespace keyloom
