#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace keyloom::desktop {

// The game's windows, in Z order, uppermost first: the visible, unowned top-level
// windows titled exactly as the game titles its main window, except the program's
// own windows. A minimized window counts as visible.
std::vector<HWND> FindGameWindows(const std::vector<HWND>& ownWindows);

// A window handle as the 32-bit value the target list shows.
inline uint32_t HandleValue(HWND window)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
}

// The window a 32-bit handle value names. A 64-bit program sign-extends it, as
// Windows does with handles that come from 32-bit code.
inline HWND HandleFromValue(uint32_t value)
{
    return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(value)));
}

}  // namespace keyloom::desktop
