#pragma once

#include <windows.h>

#include "ScopedWindow.h"

namespace keyloom::testing {

// Whether the shell holds the notification-area icon `id` of `owner`: a request that
// names the icon and changes nothing, which the shell grants only for an icon it holds.
bool ShellHoldsIcon(HWND owner, UINT id = 1);
// Takes the icon away, as a taskbar that is created anew has lost every icon.
bool RemoveIconFromShell(HWND owner, UINT id = 1);
// Broadcasts "TaskbarCreated" as the shell does: to every top-level window,
// waiting for none.
bool BroadcastTaskbarCreated();

// Where to click the icon: Wine's taskbar draws the notification-area icons from its
// right end, one slot of a small icon plus a border each; the tests' is the only one.
POINT TrayIconSlot();

// A stand-in for a shell that refuses every icon (no notification area yet at
// log-on, a shell restarting): while it lives, programs reach it in place of the
// taskbar, as they look the taskbar up by its window class.
class RefusingShell {
public:
    RefusingShell();
    HWND Handle() const { return window_.Handle(); }

private:
    ScopedWindow window_;
};

}  // namespace keyloom::testing
