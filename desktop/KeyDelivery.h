#pragma once

#include <windows.h>

#include <cstdint>

#include "KeyCycle.h"

namespace keyloom::desktop {

// Delivers each key step to the target window as a WM_KEYDOWN/WM_KEYUP pair:
// wParam the key code, lParam 0, nothing else.
class WindowKeySink final : public KeySink {
public:
    // How long one message may wait for the target. A game that stops answering
    // must not freeze this program's window or its hotkey.
    static constexpr UINT kReplyTimeoutMs = 250;

    HWND TargetWindow() const { return target_; }
    void SetTargetWindow(HWND window) { target_ = window; }

    void PressKey(uint8_t code) override;

private:
    bool SendWithinTimeout(UINT message, WPARAM key) const;

    HWND target_ = nullptr;
};

}  // namespace keyloom::desktop
