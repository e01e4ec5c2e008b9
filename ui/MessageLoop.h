#pragma once

#include <windows.h>

namespace keyloom::ui {

// The window thread's message loop, until WM_QUIT; returns its exit code. Tab and the
// arrow keys move between the controls of `dialog`, as in a dialog.
int RunMessageLoop(HWND dialog);

}  // namespace keyloom::ui
