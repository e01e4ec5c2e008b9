#pragma once

#include <windows.h>

#include <cstdint>

#include "KeyPresser.h"

namespace keyloom::desktop {

// The target window's queue for one key's messages: WM_KEYDOWN and WM_KEYUP with
// wParam the key code and lParam 0, nothing else, each sent (not posted) without
// waiting for the target.
class WindowMessages final : public TargetQueue {
public:
    // `onHandled` hears of each message the target handled, with its ticket.
    explicit WindowMessages(SENDASYNCPROC onHandled) : onHandled_(onHandled) {}

    HWND Target() const { return target_; }
    void SetTarget(HWND window) { target_ = window; }

    Handover QueueKey(bool down, uint8_t code) override;
    bool Exists() const override;

private:
    SENDASYNCPROC onHandled_;
    HWND target_ = nullptr;
};

// Delivers each key step to the target window (see KeyPresser). The target's reports
// that it handled a key message reach the sink through this thread's message loop,
// which must run: it does while the program does, and a modal loop (a message box, a
// window being dragged) serves them too.
class WindowKeySink final : public KeySink {
public:
    WindowKeySink();
    // Lets go of a key still on its way: the program may end before the target
    // handled its key-down.
    ~WindowKeySink();
    WindowKeySink(const WindowKeySink&) = delete;
    WindowKeySink& operator=(const WindowKeySink&) = delete;

    HWND TargetWindow() const { return messages_.Target(); }
    // The last target gets the up of a key still on its way first.
    void SetTargetWindow(HWND window);

    void PressKey(uint8_t code) override { presser_.PressKey(code); }
    void ReleaseKey() override { presser_.ReleaseKey(); }

private:
    static void CALLBACK OnKeyHandled(HWND, UINT, ULONG_PTR ticket, LRESULT) noexcept;

    WindowMessages messages_{&WindowKeySink::OnKeyHandled};
    KeyPresser presser_{messages_};
};

}  // namespace keyloom::desktop
