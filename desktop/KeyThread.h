#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "CycleRequest.h"
#include "KeyHandOff.h"
#include "ScopedHandle.h"

namespace keyloom::desktop {

// The window's handle on the thread that presses the keys (KeyThreadLoop): it owns the
// cycle, its timer and every key message, so that no window of this program, however
// busy (a drag, a menu, a slow machine), holds a key back. It lives as long as the
// main window, so that no report of the game is lost between cycles.
//
// The window hands it requests (CycleRequest) and never waits for it; it tells the
// window what the player must see (CycleNotice) by posting `noticeMessage`. All of it
// passes through the hand-off. Every call here is the window thread's, the one that
// posts first: in a debug build a call from any other stops the program there.
class KeyThread {
public:
    // How long the closing window waits for the thread to end. The thread never waits
    // on a game, so it ends at once; the bound only keeps a fault from holding the exit.
    static constexpr DWORD kEndBoundMs = 2000;

    // Starts the thread. Throws std::system_error when the thread, or what it waits on,
    // cannot be made.
    KeyThread(HWND window, UINT noticeMessage);
    ~KeyThread() { End(); }
    KeyThread(const KeyThread&) = delete;
    KeyThread& operator=(const KeyThread&) = delete;

    // Queues a request, which the key thread takes in order.
    void Post(CycleRequest request) { handOff_->Post(std::move(request)); }
    // On `noticeMessage`: what the key thread told since.
    std::vector<CycleNotice> TakeNotices() { return handOff_->TakeNotices(); }
    // Whether a cycle runs, as the key thread last told it.
    bool CycleRunning() const { return handOff_->CycleRunning(); }
    // Asks the thread to end, which lets go of every key, and waits until it has,
    // within kEndBoundMs, taking this thread's messages meanwhile. A thread that does
    // not end in time is left to end with the process; it keeps what it uses.
    void End() noexcept;

    // The thread, for a look at its priority.
    HANDLE Handle() const { return thread_.get(); }

private:
    static DWORD WINAPI Main(void* loop) noexcept;

    std::shared_ptr<KeyHandOff> handOff_;
    ScopedHandle thread_;
};

}  // namespace keyloom::desktop
