#pragma once

#include <windows.h>

namespace keyloom::desktop {

// The program's title; it captions its message boxes.
inline constexpr wchar_t kProgramTitle[] = L"Keyloom";

// Shows the exception being handled in a message box captioned with the program's
// title, owned by `owner` (may be null). Call it only inside a catch block.
void ShowCurrentException(HWND owner) noexcept;

// Runs `body` for a procedure the system calls (window, subclass, timer and thread
// procedures, enumeration callbacks) and returns its result. No C++ exception may
// unwind into the system's frames: the 32-bit build's unwinder cannot pass them and
// the program would end. An exception is shown instead, and `onException` returned,
// so the message loop carries on.
template <typename Result, typename Body>
Result Guarded(HWND owner, Result onException, Body&& body) noexcept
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
void Guarded(HWND owner, Body&& body) noexcept
{
    Guarded(owner, 0, [&] {
        body();
        return 0;
    });
}

}  // namespace keyloom::desktop
