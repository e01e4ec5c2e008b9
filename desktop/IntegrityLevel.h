#pragma once

#include <windows.h>

#include <optional>

namespace keyloom::desktop {

// The mandatory integrity level (a SECURITY_MANDATORY_*_RID value) of this process,
// and of the process that owns `window`; nothing when the system does not tell it.
// A game protected against other programs refuses the query, so no answer proves
// nothing. A file of its own (IntegrityLevel.cpp), so that a test build can put a
// game with higher rights in its place.
std::optional<DWORD> IntegrityLevelOfThisProcess();
std::optional<DWORD> IntegrityLevelOfWindow(HWND window);

}  // namespace keyloom::desktop
