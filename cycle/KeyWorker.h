#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "CycleRequest.h"
#include "KeyCycle.h"
#include "KeyPresser.h"
#include "SteadyTimer.h"
#include "ThreadCheck.h"

namespace keyloom {

// Everything the thread that presses the keys owns, without the platform: the cycle,
// its timer Timer1 and the key presser. The thread hands it the game's reports
// (OnHandled), the window's requests (Apply) and the alarm's wake-ups (OnAlarm);
// nothing else touches what it owns, so none of it needs a lock.
class KeyWorker final : private TargetEvents {
public:
    KeyWorker(const Clock& clock, Alarm& alarm, TargetQueue& windows, CycleEvents& events);

    // Applies the requests in order. One that fails stops the cycle and is handed to
    // `failed` inside its catch block; those after it still apply. False once a
    // request has asked the thread to end: every key is let go of then.
    bool Apply(std::vector<CycleRequest> requests, const std::function<void()>& failed);
    // The alarm went off: perhaps a tick (Timer1Timer).
    void OnAlarm();
    // The game's report of a handled message.
    void OnHandled(uint32_t ticket);
    // The thread ends: the cycle stops and every key still on its way is let go of.
    void End();

    const KeyCycle& Cycle() const { return cycle_; }

private:
    bool ApplyRequest(CycleRequest& request);
    // The presser's events, handed on to the cycle: the presser is made before the
    // cycle, which takes it, so the presser is given the worker, which exists already.
    void TargetReady() override { cycle_.TargetReady(); }
    void TargetRefusedKeys(Refusal refusal) override { cycle_.TargetRefusedKeys(refusal); }

    ThreadCheck keyThread_;
    SteadyTimer Timer1;
    KeyPresser presser_;
    KeyCycle cycle_;
};

}  // namespace keyloom
