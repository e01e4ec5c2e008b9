#pragma once

#include <windows.h>

#include <cstdint>

namespace keyloom::desktop {

// The platform's calls that hand a message to a game window without waiting, as
// sent messages (MessageCalls.cpp). Each queues its message behind whatever this
// thread sent to the window before and returns at once; the window handles it the
// next time it reads its messages. The key-down and the probe have the window's
// handling reported to this thread's message loop: `onHandled` with `ticket`.
// They are a file of their own, so that a test build can put a platform that fails
// them in their place.
BOOL SendKeyDown(HWND target, uint8_t code, SENDASYNCPROC onHandled, ULONG_PTR ticket);
BOOL SendKeyUp(HWND target, uint8_t code);
BOOL SendProbe(HWND target, SENDASYNCPROC onHandled, ULONG_PTR ticket);

}  // namespace keyloom::desktop
