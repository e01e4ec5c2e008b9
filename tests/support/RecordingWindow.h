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
    // GetMessageTime: for a posted message the tick count when it was posted; a
    // sent one keeps the time of the message retrieved before it.
    DWORD postedAtMilliseconds;
};

// A top-level window on a thread of its own that records every keyboard message
// it receives (WM_KEYFIRST..WM_KEYLAST), like a game client would see them.
// It can hang in its first WM_KEYDOWN, like a game that stops answering.
class RecordingWindow {
public:
    explicit RecordingWindow(std::wstring title = L"World of Warcraft", DWORD hangInFirstKeyDownMs = 0);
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

    std::wstring title_;
    DWORD hangMs_;
    bool hung_ = false;
    HWND window_ = nullptr;
    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<KeyMessage> messages_;
    desktop::ScopedHandle ready_;
    desktop::ScopedHandle thread_;
};

}  // namespace keyloom::testing
