#pragma once

#include <windows.h>

#include <string_view>

namespace keyloom::testing {

// Real mouse and keyboard input through SendInput, with the calling thread's
// messages pumped so that its own windows see it.

// Handles this thread's messages for about `milliseconds`.
void PumpMessages(DWORD milliseconds);

// Pumps until `done` holds or `milliseconds` pass, asking every `everyMs`; returns
// whether it held.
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

void PressKey(WORD virtualKey);
void HoldKey(WORD virtualKey, bool down);
// Presses or releases the left mouse button at a point without pumping messages,
// so that a window procedure can use it.
void HoldMouseButton(POINT screen, bool down);
// Presses and releases `virtualKey` and presses the left mouse button at a point,
// in one injection and without pumping messages: the program that gets them reads
// them in that order.
void PressKeyThenHoldMouseButton(WORD virtualKey, POINT screen);
void MoveMouse(POINT screen);
void TypeText(std::wstring_view text);
void ClickAt(POINT screen, bool doubleClick = false);
// Clicks the middle of a window, or of `offset` within it when given.
void ClickWindow(HWND window, POINT offset = {-1, -1});

}  // namespace keyloom::testing
