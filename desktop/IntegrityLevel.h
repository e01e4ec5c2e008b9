#pragma once

#include <windows.h>

#include <optional>

namespace keyloom::desktop {

// The mandatory integrity level of the process that owns a window, as far as the
// system tells it.
struct WindowIntegrity {
    std::optional<DWORD> level;  // a SECURITY_MANDATORY_*_RID value
    // The process could be opened and its token not: Windows answers so for a process
    // elevated under another account.
    bool tokenRefused = false;
};

// The mandatory integrity level (a SECURITY_MANDATORY_*_RID value) of this process,
// and what is told of the process that owns `window`. A game protected against other
// programs refuses the query, so no answer proves nothing. A file of its own
// (IntegrityLevel.cpp), so that a test build can put a game with higher rights in its
// place.
std::optional<DWORD> IntegrityLevelOfThisProcess();
WindowIntegrity IntegrityOfWindow(HWND window);

}  // namespace keyloom::desktop
