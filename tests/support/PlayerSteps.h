#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string_view>

#include "FormLayout.h"

namespace keyloom::testing {

// What a player does in Keyloom's window, for the end-to-end tests and the driver
// alike: each step by real input only, and false when it did not come about.

// The control `id` of Keyloom's window `form`, also one inside the group box.
HWND ControlOf(HWND form, ui::ControlId id);

// Types the sequence and the two waits into their fields; the field that did not
// take its text, or 0.
ui::ControlId EnterCycle(HWND form, std::wstring_view sequence, std::wstring_view clickMs, std::wstring_view skipMs);

// Clicks "обновить" and waits until the list shows the windows afresh, with no
// entry selected, among them `entry` (any, when empty); then picks that entry (the
// uppermost, for any) and waits until it is selected.
bool RefreshAndPick(HWND form, std::wstring_view entry = {});
// The first half alone: the index of `entry` in the list refreshed, or none.
std::optional<size_t> RefreshList(HWND form, std::wstring_view entry = {});

// Clicks "Инфо" and waits until its box shows; the box, or null.
HWND OpenInfoBox(HWND form);
// Clicks the box's OK and waits until it has gone.
bool CloseBox(HWND box);

}  // namespace keyloom::testing
