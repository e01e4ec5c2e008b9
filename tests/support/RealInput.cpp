#include "RealInput.h"

#include <algorithm>
#include <iterator>

namespace keyloom::testing {

namespace {

constexpr DWORD kSettleMs = 30;

void Send(INPUT input)
{
    SendInput(1, &input, sizeof input);
    PumpMessages(kSettleMs);
}

INPUT KeyInput(WORD virtualKey, WORD character, DWORD flags)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = character;
    input.ki.dwFlags = flags;
    return input;
}

INPUT MouseInput(POINT screen, DWORD flags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute coordinates run from 0 to 65535 across the primary screen.
    input.mi.dx = MulDiv(screen.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(screen.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    return input;
}

}  // namespace

void HoldKey(WORD virtualKey, bool down)
{
    Send(KeyInput(virtualKey, 0, down ? 0 : KEYEVENTF_KEYUP));
}

void HoldMouseButton(POINT screen, bool down)
{
    INPUT input = MouseInput(screen, down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
    SendInput(1, &input, sizeof input);
}

void PressKeyThenHoldMouseButton(WORD virtualKey, POINT screen)
{
    INPUT inputs[] = {KeyInput(virtualKey, 0, 0), KeyInput(virtualKey, 0, KEYEVENTF_KEYUP),
                      MouseInput(screen, MOUSEEVENTF_LEFTDOWN)};
    SendInput(static_cast<UINT>(std::size(inputs)), inputs, sizeof(INPUT));
}

void MoveMouse(POINT screen)
{
    Send(MouseInput(screen, 0));
}

void PressKey(WORD virtualKey)
{
    HoldKey(virtualKey, true);
    HoldKey(virtualKey, false);
}

void TypeText(std::wstring_view text)
{
    for (wchar_t c : text) {
        Send(KeyInput(0, c, KEYEVENTF_UNICODE));
        Send(KeyInput(0, c, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
    }
}

void ClickAt(POINT screen, bool doubleClick)
{
    MoveMouse(screen);
    for (int i = 0; i < (doubleClick ? 2 : 1); ++i) {
        Send(MouseInput(screen, MOUSEEVENTF_LEFTDOWN));
        Send(MouseInput(screen, MOUSEEVENTF_LEFTUP));
    }
}

void ClickWindow(HWND window, POINT offset)
{
    RECT rect;
    GetWindowRect(window, &rect);
    const POINT point = offset.x < 0 ? POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}
                                     : POINT{rect.left + offset.x, rect.top + offset.y};
    ClickAt(point);
}

void PressWithControl(WORD key)
{
    HoldKey(VK_CONTROL, true);
    PressKey(key);
    HoldKey(VK_CONTROL, false);
}

bool PutOnClipboard(std::wstring_view text)
{
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (!memory)
        return false;
    auto* copy = static_cast<wchar_t*>(GlobalLock(memory));
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = L'\0';
    GlobalUnlock(memory);
    bool placed = false;
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        CloseClipboard();
    }
    if (!placed)
        GlobalFree(memory);
    return placed;
}

}  // namespace keyloom::testing
