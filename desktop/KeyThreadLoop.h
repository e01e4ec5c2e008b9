#pragma once

#include <windows.h>

#include <memory>

#include "CyclePorts.h"
#include "ExecutionSpeed.h"
#include "KeyHandOff.h"
#include "KeyWorker.h"
#include "PerformanceClock.h"
#include "ScopedHandle.h"
#include "TickAlarm.h"
#include "WindowMessages.h"

namespace keyloom::desktop {

// The key thread's own loop: it waits on the window's requests, the tick alarm and
// the game's reports, and hands each to the worker; it owns no window and does
// nothing else. It tells the window what the player must see through the hand-off,
// posting `noticeMessage` to wake it, and never sends to or reads from the window.
// Made on the window's thread, so that a failure to make it shows there; from then
// on the key thread's alone, and it ends with that thread: its timer, the timer
// resolution and the throttling it asked for are given back on the key thread,
// inside the window's wait for the thread to end.
class KeyThreadLoop final : private CycleEvents {
public:
    // While a cycle runs: above the normal threads of a game that keeps every core
    // busy, so that a tick is not kept waiting for a time slice; not time-critical,
    // which would put the thread above the system's own input handling.
    static constexpr int kRunningPriority = THREAD_PRIORITY_ABOVE_NORMAL;

    // Throws std::system_error when what the thread waits on cannot be made.
    KeyThreadLoop(HWND window, UINT noticeMessage);
    KeyThreadLoop(const KeyThreadLoop&) = delete;
    KeyThreadLoop& operator=(const KeyThreadLoop&) = delete;

    // What the window shares with this loop. The window may keep it past the loop's
    // end, and the loop past the window's: either way it stays whole.
    std::shared_ptr<KeyHandOff> HandOff() const { return handOff_; }

    // The key thread, until the window asks it to end: every key is let go of then.
    void Run();

private:
    void TakeReports();
    // Runs `work`; a failure stops the cycle (KeyCycle does) and is told to the window.
    template <typename Work>
    void NoticeOnFailure(Work work) noexcept;
    void TellFailure() noexcept;
    void Tell(CycleNotice notice);

    void CycleStarted() override;
    void CycleStopped() override;
    void KeysRefused(Refusal refusal) override;

    static void CALLBACK OnHandled(HWND, UINT, ULONG_PTR ticket, LRESULT) noexcept;
    // The loop of this thread, for the game's reports, which the system hands to a
    // plain function on the thread that sent the message.
    static thread_local KeyThreadLoop* reportsTo;

    HWND window_;
    UINT noticeMessage_;
    // Auto-reset: requests wait. Shared with the hand-off's wake, so that a request
    // the window posts after this loop has gone still signals an event of its own.
    std::shared_ptr<const ScopedHandle> wake_;
    std::shared_ptr<KeyHandOff> handOff_;
    PerformanceClock clock_;
    TickAlarm alarm_{clock_};
    WindowMessages windows_{&KeyThreadLoop::OnHandled};
    KeyWorker worker_{clock_, alarm_, windows_, *this};
    ExecutionSpeed executionSpeed_;
    bool noticeOwed_ = false;  // told, and the window not woken for it yet
};

}  // namespace keyloom::desktop
