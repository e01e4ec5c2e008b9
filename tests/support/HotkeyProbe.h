#pragma once

#include <windows.h>

#include <utility>

#include "ScopedWindow.h"

namespace keyloom::testing {

// `key` (no modifiers) held as a hotkey of a hidden window of this thread, as
// another program would hold it, until Free or the end of the object.
class HeldHotkey {
public:
    explicit HeldHotkey(UINT key)
        : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr)),
          held_(RegisterHotKey(window_.Handle(), kId, 0, key) != FALSE)
    {
    }
    ~HeldHotkey() { Free(); }
    HeldHotkey(const HeldHotkey&) = delete;
    HeldHotkey& operator=(const HeldHotkey&) = delete;

    // False when another window of the desktop had the key already.
    bool Held() const { return held_; }
    void Free()
    {
        if (std::exchange(held_, false))
            UnregisterHotKey(window_.Handle(), kId);
    }

private:
    static constexpr int kId = 0x7100;
    ScopedWindow window_;
    bool held_;
};

// Whether `key` (no modifiers) is free: no window on the desktop has it as a
// hotkey. Holds it for a moment.
inline bool HotkeyIsFree(UINT key)
{
    return HeldHotkey(key).Held();
}

}  // namespace keyloom::testing
