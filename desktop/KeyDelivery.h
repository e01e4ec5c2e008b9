#pragma once

#include <windows.h>

#include <cstdint>

#include "KeyPresser.h"

namespace keyloom::desktop {

// The target window's messages for one key: WM_KEYDOWN and WM_KEYUP with wParam the
// key code and lParam 0, nothing else.
class WindowMessages final : public TargetMessages {
public:
    // How long one key message may wait for the target. A game that stops answering
    // must not freeze this program's window or its hotkey.
    static constexpr UINT kReplyTimeoutMs = 250;
    // How long the question whether a stalled target answers again may wait: each
    // tick asks once while it is stalled.
    static constexpr UINT kAnswerTimeoutMs = 20;

    HWND Target() const { return target_; }
    void SetTarget(HWND window) { target_ = window; }

    bool SendKey(bool down, uint8_t code) override;
    void PostKeyUp(uint8_t code) override;
    bool Answers() override;

private:
    bool SendWithin(UINT message, WPARAM wParam, UINT timeoutMs) const;

    HWND target_ = nullptr;
};

// Delivers each key step to the target window (see KeyPresser).
class WindowKeySink final : public KeySink {
public:
    HWND TargetWindow() const { return messages_.Target(); }
    void SetTargetWindow(HWND window);

    void PressKey(uint8_t code) override { presser_.PressKey(code); }

private:
    WindowMessages messages_;
    KeyPresser presser_{messages_};
};

}  // namespace keyloom::desktop
