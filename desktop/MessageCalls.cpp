#include "MessageCalls.h"

namespace keyloom::desktop {

BOOL SendKeyDown(HWND target, uint8_t code, SENDASYNCPROC onHandled, ULONG_PTR ticket)
{
    return SendMessageCallbackA(target, WM_KEYDOWN, code, 0, onHandled, ticket);
}

// For a window of another thread SendNotifyMessageA sends without asking for a report.
BOOL SendKeyUp(HWND target, uint8_t code)
{
    return SendNotifyMessageA(target, WM_KEYUP, code, 0);
}

// WM_NULL does nothing in any window procedure. Windows' privilege isolation lets
// certain messages below WM_USER through to a window of higher rights whatever its
// filter; should it hold this one back as well, the probe goes unanswered like the
// key-down and the drop goes untold, as for a game that hangs.
BOOL SendProbe(HWND target, SENDASYNCPROC onHandled, ULONG_PTR ticket)
{
    return SendMessageCallbackA(target, WM_NULL, 0, 0, onHandled, ticket);
}

}  // namespace keyloom::desktop
