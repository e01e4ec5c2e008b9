#pragma once

#include <windows.h>

namespace keyloom::desktop {

// What the exception being handled says, valid while it is handled. Call it only
// inside a catch block.
const char* CurrentExceptionText() noexcept;

// Shows a failure in a message box captioned with the program's title, owned by
// `owner` (may be null); one at a time on a thread.
void ShowFailure(HWND owner, const char* what) noexcept;

// Shows the exception being handled so. Call it only inside a catch block.
inline void ShowCurrentException(HWND owner) noexcept
{
    ShowFailure(owner, CurrentExceptionText());
}

// Runs `body` for a procedure the system calls (window, subclass, timer and thread
// procedures, enumeration callbacks) and returns its result. No C++ exception may
// unwind into the system's frames: the 32-bit build's unwinder cannot pass them and
// the program would end. An exception is shown in a box instead (ShowFailure), and
// `onException` returned, so the message loop carries on.
template <typename Result, typename Body>
Result BoxOnFailure(HWND owner, Result onException, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        ShowCurrentException(owner);
        return onException;
    }
}

// The same for a procedure with no result.
template <typename Body>
void BoxOnFailure(HWND owner, Body&& body) noexcept
{
    BoxOnFailure(owner, 0, [&] {
        body();
        return 0;
    });
}

}  // namespace keyloom::desktop
