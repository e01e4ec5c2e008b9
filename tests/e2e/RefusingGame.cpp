// Keyloom's own code with every key refused, as Windows refuses a program's messages
// to a window that runs with higher rights (user interface privilege isolation: the
// send fails with ERROR_ACCESS_DENIED). Wine has no such isolation, so the refusal is
// put in place of the calls that hand a key to the game.

#include "KeyDelivery.h"

namespace keyloom::desktop {

BOOL SendKeyDown(HWND, uint8_t, SENDASYNCPROC, ULONG_PTR)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

BOOL SendKeyUp(HWND, uint8_t)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

}  // namespace keyloom::desktop
