#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "CycleRequest.h"
#include "ScopedHandle.h"

namespace keyloom::desktop {

// The thread that presses the keys: it owns the cycle, its timer and every key
// message, owns no window and does nothing else, so that no window of this program,
// however busy (a drag, a menu, a slow machine), holds a key back. It lives as long
// as the main window, so that no report of the game is lost between cycles.
//
// The window hands it requests (CycleRequest) and never waits for it; it tells the
// window what the player must see (CycleNotice) by posting `noticeMessage`, and never
// sends to or reads from the window.
class KeyThread {
public:
    // How long the closing window waits for the thread to end. The thread never waits
    // on a game, so it ends at once; the bound only keeps a fault from holding the exit.
    static constexpr DWORD kEndBoundMs = 2000;
    // While a cycle runs: above the normal threads of a game that keeps every core
    // busy, so that a tick is not kept waiting for a time slice; not time-critical,
    // which would put the thread above the system's own input handling.
    static constexpr int kRunningPriority = THREAD_PRIORITY_ABOVE_NORMAL;

    // Starts the thread. Throws std::system_error when the thread, or what it waits on,
    // cannot be made.
    KeyThread(HWND window, UINT noticeMessage);
    ~KeyThread() { End(); }
    KeyThread(const KeyThread&) = delete;
    KeyThread& operator=(const KeyThread&) = delete;

    // Any thread: queues a request, which the key thread takes in order.
    void Post(CycleRequest request);
    // The window's thread, on `noticeMessage`: what the key thread told since.
    std::vector<CycleNotice> TakeNotices();
    // Whether a cycle runs, as the key thread last told it.
    bool CycleRunning() const;
    // Asks the thread to end, which lets go of every key, and waits until it has,
    // within kEndBoundMs, taking this thread's messages meanwhile. A thread that does
    // not end in time is left to end with the process; it keeps what it uses.
    void End() noexcept;

    // The thread, for a look at its priority.
    HANDLE Handle() const { return thread_.get(); }

private:
    struct State;
    static DWORD WINAPI Main(void* shared) noexcept;

    std::shared_ptr<State> state_;
    ScopedHandle thread_;
};

}  // namespace keyloom::desktop
