#pragma once

#include <windows.h>

#include <cstdint>

#include "KeyPresser.h"

namespace keyloom::desktop {

// The platform's calls that hand a key message to the target window without waiting,
// as sent messages (KeyMessages.cpp): the key-down with its handling reported to
// `onHandled` with `ticket`, the key-up with nothing reported. They are a file of
// their own, so that a test build can put a game that refuses them in their place.
BOOL SendKeyDown(HWND target, uint8_t code, SENDASYNCPROC onHandled, ULONG_PTR ticket);
BOOL SendKeyUp(HWND target, uint8_t code);

// The target window's queue for one key's messages: WM_KEYDOWN and WM_KEYUP with
// wParam the key code and lParam 0, nothing else, each sent (not posted) without
// waiting for the target.
class WindowMessages final : public TargetQueue {
public:
    // `onHandled` hears of each message the target handled, with its ticket.
    explicit WindowMessages(SENDASYNCPROC onHandled) : onHandled_(onHandled) {}

    HWND Target() const { return target_; }
    void SetTarget(HWND window) { target_ = window; }

    Handover QueueKeyDown(uint8_t code) override;
    Result QueueKeyUp(uint8_t code) override;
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

    bool PressKey(uint8_t code) override { return presser_.PressKey(code); }
    void ReleaseKey() override { presser_.ReleaseKey(); }

private:
    static void CALLBACK OnKeyHandled(HWND, UINT, ULONG_PTR ticket, LRESULT) noexcept;

    WindowMessages messages_{&WindowKeySink::OnKeyHandled};
    KeyPresser presser_{messages_};
};

}  // namespace keyloom::desktop
