#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ScopedHandle.h"

namespace keyloom::testing {

struct KeyMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int64_t atMicroseconds;  // performance counter, as PerformanceClock reads it
    // How it came, as InSendMessageEx(nullptr) told the window procedure: 0
    // (ISMEX_NOSEND) for a posted message or real input, else ISMEX_SEND,
    // ISMEX_NOTIFY or ISMEX_CALLBACK for a message sent by another thread.
    DWORD delivery;
    // A window that reads its messages once per frame: the start of the frame that
    // handled the message, and of the frame before it (0 before the first frame);
    // both 0 for a window that reads each message as it comes.
    int64_t frameMicroseconds = 0;
    int64_t previousFrameMicroseconds = 0;
};

// How the window's thread treats its messages.
struct GameBehaviour {
    // Reads them as a game's main loop does: once per frame of this many ms, every
    // message waiting (PeekMessage until the queue is empty), then it sleeps to the
    // next frame on a fixed grid of whole multiples of the frame on the performance
    // counter, so a message sent to it waits for the next frame.
    // 0: reads each message as it comes (GetMessage).
    DWORD frameMs = 0;
    // Stops answering for this long inside its first WM_KEYDOWN, like a game that hangs.
    DWORD hangInFirstKeyDownMs = 0;
    // Stalls this long inside its third WM_KEYDOWN and then reads its queue before it
    // returns from that key (PeekMessage runs the messages sent meanwhile), like a game
    // held up by a loading screen whose key handling pumps messages.
    DWORD stallAndReadInThirdKeyDownMs = 0;
};

// A top-level window on a thread of its own that records every keyboard message
// it receives (WM_KEYFIRST..WM_KEYLAST), like a game client would see them.
class RecordingWindow {
public:
    explicit RecordingWindow(std::wstring title = L"World of Warcraft", GameBehaviour behaviour = {});
    ~RecordingWindow();
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    HWND Handle() const { return window_; }
    // The messages received so far, from the `first`-th on.
    std::vector<KeyMessage> Messages(size_t first = 0) const;
    // Returns once the window's thread has handled everything sent or posted so far.
    void Flush() const;
    // Waits until the window is closed (by the user, or by WM_CLOSE from outside);
    // false when `milliseconds` passed first.
    bool WaitUntilClosed(DWORD milliseconds = INFINITE) const;

private:
    static DWORD WINAPI Run(void* self);
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    void Record(UINT message, WPARAM wParam, LPARAM lParam);
    void HoldUpInKeyDown();
    void ReadMessagesAsTheyCome();
    void ReadMessagesOncePerFrame();

    std::wstring title_;
    GameBehaviour behaviour_;
    bool hung_ = false;
    int keyDowns_ = 0;
    int64_t frameUs_ = 0;  // the frame being run, on the window's thread
    int64_t previousFrameUs_ = 0;
    HWND window_ = nullptr;
    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<KeyMessage> messages_;
    desktop::ScopedHandle ready_;
    desktop::ScopedHandle thread_;
};

}  // namespace keyloom::testing
