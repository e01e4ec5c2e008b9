#pragma once

#include <windows.h>

namespace keyloom::desktop {

// How a wait that takes messages ended.
enum class WaitEnd { Signalled, Stopped, TimedOut, Failed };

// The one loop every wait that takes messages runs: waits until `handle` is signalled
// (with no handle, for messages only), `take` returns true for a message it was handed,
// or `milliseconds` pass. Every message this thread retrieves meanwhile goes to `take`,
// which decides what becomes of it; the rest of a batch stays queued once it stopped.
template <typename Take>
WaitEnd TakeMessagesUntil(HANDLE handle, DWORD milliseconds, Take take)
{
    const DWORD handles = handle ? 1 : 0;
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        const DWORD woke = MsgWaitForMultipleObjectsEx(handles, handle ? &handle : nullptr,
                                                       static_cast<DWORD>(end - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_FAILED)
            return WaitEnd::Failed;
        if (woke != WAIT_OBJECT_0 + handles)
            return woke == WAIT_OBJECT_0 ? WaitEnd::Signalled : WaitEnd::TimedOut;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (take(message))
                return WaitEnd::Stopped;
        }
    }
    return WaitEnd::TimedOut;
}

// Waits until `handle` is signalled or `milliseconds` pass, dispatching this thread's
// messages meanwhile; a WM_QUIT taken is posted again afterwards, for the loop that
// owns the thread.
bool WaitTakingMessages(HANDLE handle, DWORD milliseconds);

}  // namespace keyloom::desktop
