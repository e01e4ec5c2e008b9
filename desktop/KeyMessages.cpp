#include "KeyDelivery.h"

namespace keyloom::desktop {

// Both queue the message as a sent one, behind whatever this thread sent to the
// target before, and return at once; the target handles it the next time it reads its
// messages. SendMessageCallbackA also has the target's handling reported to this
// thread's message loop; SendNotifyMessageA, for a window of another thread, does not.

BOOL SendKeyDown(HWND target, uint8_t code, SENDASYNCPROC onHandled, ULONG_PTR ticket)
{
    return SendMessageCallbackA(target, WM_KEYDOWN, code, 0, onHandled, ticket);
}

BOOL SendKeyUp(HWND target, uint8_t code)
{
    return SendNotifyMessageA(target, WM_KEYUP, code, 0);
}

}  // namespace keyloom::desktop
