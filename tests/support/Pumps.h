#pragma once

#include <windows.h>

namespace keyloom::testing {

// The tests' ways of taking the calling thread's messages, built on the program's
// one loop (desktop/MessagePump), so that a test's own windows get their messages
// while it waits.

// Dispatches every message waiting for this thread, without waiting for one; false
// once it took WM_QUIT, which the caller's loop then ends on.
bool DispatchWaitingMessages();

// Dispatches this thread's messages for about `milliseconds`, WM_QUIT as any other.
void PumpMessages(DWORD milliseconds);

// Pumps until `done` holds or `milliseconds` pass, asking every `everyMs`, since what
// it waits for may come about with no message to this thread; returns whether it held.
template <typename Condition>
bool PumpUntil(DWORD milliseconds, Condition done, DWORD everyMs = 10)
{
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (!done()) {
        if (GetTickCount64() >= end)
            return false;
        PumpMessages(everyMs);
    }
    return true;
}

}  // namespace keyloom::testing
