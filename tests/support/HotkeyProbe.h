#pragma once

#include <windows.h>

#include "ScopedWindow.h"

namespace keyloom::testing {

// Whether `key` (no modifiers) is free: no window on the desktop has it as a
// hotkey. Registers it for a moment on a hidden window of this thread.
inline bool HotkeyIsFree(UINT key)
{
    constexpr int kProbeId = 0x7100;
    const ScopedWindow probe(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    const bool free = RegisterHotKey(probe.Handle(), kProbeId, 0, key);
    if (free)
        UnregisterHotKey(probe.Handle(), kProbeId);
    return free;
}

}  // namespace keyloom::testing
