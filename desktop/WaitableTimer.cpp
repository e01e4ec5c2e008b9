#include "WaitableTimer.h"

namespace keyloom::desktop {

bool SetTimerAt(HANDLE timer, int64_t atMicroseconds, const Clock& clock)
{
    const int64_t wait = atMicroseconds - clock.NowMicroseconds();
    LARGE_INTEGER relative;
    relative.QuadPart = wait > 0 ? -wait * 10 : -1;
    return SetWaitableTimer(timer, &relative, 0, nullptr, nullptr, FALSE) != FALSE;
}

}  // namespace keyloom::desktop
