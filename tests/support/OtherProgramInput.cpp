#include "OtherProgramInput.h"

#include <cstdlib>

#include "RealInput.h"
#include "RunningProgram.h"
#include "Now.h"
#include "Waits.h"

namespace keyloom::testing {

namespace {

// Inside the field, clear of a spin edit's arrows.
constexpr POINT kIntoField = {8, 8};

}  // namespace

HWND FocusOf(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

bool ClickToFocus(HWND window, POINT offset)
{
    ClickWindow(window, offset);
    return PumpUntil(kReactionTimeoutMs, [&] { return FocusOf(window) == window; });
}

TakenInput TimedClickToFocus(HWND field, std::optional<WORD> keyBefore)
{
    RECT rect;
    GetWindowRect(field, &rect);
    const POINT point = {rect.left + kIntoField.x, rect.top + kIntoField.y};
    MoveMouse(point);
    const int64_t pressedUs = Now();
    if (keyBefore)
        PressKeyThenHoldMouseButton(*keyBefore, point);
    else
        HoldMouseButton(point, true);
    const auto focused = [&] { return FocusOf(field) == field; };
    const bool moved = PumpUntil(kReactionTimeoutMs, focused, 1);
    const int64_t tookUs = Now() - pressedUs;
    HoldMouseButton(point, false);
    return {pressedUs, moved ? tookUs : -1};
}

std::wstring TextOf(HWND control)
{
    std::wstring text(static_cast<size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

std::vector<std::wstring> ListEntries(HWND list)
{
    std::vector<std::wstring> entries(static_cast<size_t>(SendMessageW(list, LB_GETCOUNT, 0, 0)));
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].resize(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1);
        entries[i].resize(
            static_cast<size_t>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(entries[i].data()))));
    }
    return entries;
}

bool ClearAndType(HWND field, std::wstring_view text)
{
    if (!ClickToFocus(field, kIntoField))
        return false;
    PressKey(VK_END);
    for (size_t i = TextOf(field).size(); i > 0; --i)
        PressKey(VK_BACK);
    TypeText(text);
    return true;
}

bool ReplaceText(HWND field, std::wstring_view text)
{
    return ClearAndType(field, text) && PumpUntil(kReactionTimeoutMs, [&] { return TextOf(field) == text; });
}

POINT ListEntryPoint(HWND list, size_t index)
{
    const auto itemHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    POINT item = {10, static_cast<int>(index) * itemHeight + itemHeight / 2};
    ClientToScreen(list, &item);
    return item;
}

bool PickListEntry(HWND list, size_t index)
{
    ClickAt(ListEntryPoint(list, index));
    return PumpUntil(kReactionTimeoutMs, [&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == LRESULT(index); });
}

namespace {

void ClickArrow(HWND combo)
{
    RECT box;
    GetWindowRect(combo, &box);
    // The arrow fills the right end of the box, a scroll bar arrow wide, inside its border.
    ClickAt({box.right - 2 - GetSystemMetrics(SM_CXVSCROLL) / 2, (box.top + box.bottom) / 2});
}

// Clicks the combo box's arrow; the dropped list, a top-level window of the combo
// box's program, once it shows; null when it does not.
HWND DropDown(HWND combo)
{
    ClickArrow(combo);
    DWORD process = 0;
    GetWindowThreadProcessId(combo, &process);
    HWND list = nullptr;
    PumpUntil(kReactionTimeoutMs, [&] {
        return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) &&
               (list = FindProgramWindow(process, L"ComboLBox", true)) != nullptr;
    });
    return list;
}

}  // namespace

bool OpenAndCloseDropDown(HWND combo)
{
    if (!DropDown(combo))
        return false;
    ClickArrow(combo);
    return PumpUntil(kReactionTimeoutMs, [&] { return !SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0); });
}

namespace {

// Where the mouse holds the window's caption: its middle, clear of the buttons.
POINT CaptionGrip(const RECT& window)
{
    return {(window.left + window.right) / 2,
            static_cast<LONG>(window.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYSMCAPTION) / 2)};
}

bool AwaitWindowAt(HWND window, POINT topLeft)
{
    RECT now{};
    return PumpUntil(kReactionTimeoutMs,
                     [&] { return GetWindowRect(window, &now) && now.left == topLeft.x && now.top == topLeft.y; });
}

}  // namespace

bool DragByCaption(HWND window, POINT step, int steps)
{
    RECT before;
    if (!GetWindowRect(window, &before))
        return false;
    const POINT grab = CaptionGrip(before);
    HoldMouseButton(grab, true);
    for (int i = -steps; i <= steps; ++i) {
        const int away = steps - std::abs(i);
        MoveMouse({grab.x + away * step.x, grab.y + away * step.y});
        PumpMessages(40);
    }
    HoldMouseButton(grab, false);
    return AwaitWindowAt(window, {before.left, before.top});
}

bool MoveByCaption(HWND window, POINT offset)
{
    constexpr int kSteps = 8;
    RECT before;
    if (!GetWindowRect(window, &before))
        return false;
    const POINT grab = CaptionGrip(before);
    HoldMouseButton(grab, true);
    for (int i = 1; i <= kSteps; ++i) {
        MoveMouse({grab.x + offset.x * i / kSteps, grab.y + offset.y * i / kSteps});
        PumpMessages(40);
    }
    HoldMouseButton({grab.x + offset.x, grab.y + offset.y}, false);
    return AwaitWindowAt(window, {before.left + offset.x, before.top + offset.y});
}

bool ClickComboItem(HWND combo, size_t index)
{
    const HWND list = DropDown(combo);
    if (!list)
        return false;
    ClickAt(ListEntryPoint(list, index));
    return PumpUntil(kReactionTimeoutMs, [&] { return !SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0); });
}

bool PickComboItem(HWND combo, size_t index)
{
    return ClickComboItem(combo, index) &&
           PumpUntil(kReactionTimeoutMs, [&] { return SendMessageW(combo, CB_GETCURSEL, 0, 0) == LRESULT(index); });
}

}  // namespace keyloom::testing
