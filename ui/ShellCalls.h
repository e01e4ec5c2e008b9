#pragma once

#include <windows.h>
#include <shellapi.h>

namespace keyloom::ui {

// The platform's Shell_NotifyIconW (ShellCalls.cpp), the one way the program asks the
// shell about its notification-area icon. It is a file of its own, so that a test
// build can put a shell that fails it in its place.
BOOL WINAPI NotifyShell(DWORD message, PNOTIFYICONDATAW data);

}  // namespace keyloom::ui
