#pragma once

#include <windows.h>

#include <vector>

namespace keyloom::desktop {

// The game's windows, in Z order, uppermost first: the visible, unowned top-level
// windows titled exactly as the game titles its main window, except the program's
// own windows. A minimized window counts as visible.
std::vector<HWND> FindGameWindows(const std::vector<HWND>& ownWindows);

}  // namespace keyloom::desktop
