#pragma once

#include <windows.h>

#include <string_view>

#include "Pumps.h"
#include "Waits.h"

namespace keyloom::testing {

// Real mouse and keyboard input through SendInput, with the calling thread's
// messages pumped so that its own windows see it.

// Pumps until `read()` gives `expected`, at most kReactionTimeoutMs; returns what it
// gave last, for the test to compare with `expected` and show when it differs. Input
// takes effect once the window reads it, not at a fixed time after it was sent.
template <typename Read, typename Value>
auto AwaitValue(Read read, const Value& expected)
{
    auto value = read();
    PumpUntil(kReactionTimeoutMs, [&] { return (value = read()) == expected; });
    return value;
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
// Presses `key` with Ctrl held down (Ctrl+V pastes).
void PressWithControl(WORD key);
// Puts `text` on the clipboard, for a paste; false when the clipboard cannot take it.
bool PutOnClipboard(std::wstring_view text);
void ClickAt(POINT screen, bool doubleClick = false);
// Clicks the middle of a window, or of `offset` within it when given.
void ClickWindow(HWND window, POINT offset = {-1, -1});

}  // namespace keyloom::testing
