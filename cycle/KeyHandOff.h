#pragma once

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

#include "CycleRequest.h"
#include "Mailbox.h"
#include "ThreadCheck.h"

namespace keyloom {

// All that the window's thread and the key thread share: the requests the window
// posts, the notices the key thread tells, and whether a cycle runs. Each side calls
// only its own members, each from its one thread (checked in debug builds), and
// neither waits for the other, only for the moment the other holds a mailbox's lock.
class KeyHandOff {
public:
    // `wakeKeyThread` tells the key thread that requests wait, `wakeWindow` the window
    // that notices do; each returns whether it could (see Mailbox).
    KeyHandOff(std::function<bool()> wakeKeyThread, std::function<bool()> wakeWindow)
        : requests_(std::move(wakeKeyThread)), notices_(std::move(wakeWindow))
    {
    }

    // The window's side.
    // Queues a request, which the key thread takes in order. Silent by design when
    // the key thread cannot be woken: the request goes with the next batch it takes.
    void Post(CycleRequest request)
    {
        windowSide_.Check();
        requests_.Put(std::move(request));
    }
    std::vector<CycleNotice> TakeNotices()
    {
        windowSide_.Check();
        return notices_.TakeAll();
    }
    // Whether a cycle runs, as the key thread last told it.
    bool CycleRunning() const
    {
        windowSide_.Check();
        return running_;
    }

    // The key thread's side.
    std::vector<CycleRequest> TakeRequests()
    {
        keySide_.Check();
        return requests_.TakeAll();
    }
    // Whether the window was woken for the notice; unwoken, the notice still waits.
    bool Tell(CycleNotice notice)
    {
        keySide_.Check();
        return notices_.Put(std::move(notice));
    }
    // A status only: nothing the window does depends on it being read in step with
    // the notices.
    void SetRunning(bool running)
    {
        keySide_.Check();
        running_ = running;
    }

private:
    ThreadCheck windowSide_;
    ThreadCheck keySide_;
    Mailbox<CycleRequest> requests_;
    Mailbox<CycleNotice> notices_;
    std::atomic<bool> running_{false};
};

}  // namespace keyloom
