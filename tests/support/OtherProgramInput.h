#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include <string>
#include <string_view>
#include <vector>

namespace keyloom::testing {

// Reading and typing into controls with real input only (see RealInput.h), made
// for another program's windows and good for the test's own. Each wait gives up
// after kReactionTimeoutMs (Waits.h).

// The window that has the keyboard focus on `window`'s thread.
HWND FocusOf(HWND window);
// A click, then a wait until the keyboard focus has really moved: input sent
// sooner can still land in the window that had it.
bool ClickToFocus(HWND window, POINT offset = {-1, -1});
// Input sent, and how long its program took to act on it (microseconds, performance
// counter); `tookUs` is -1 when it did not in time.
struct TakenInput {
    int64_t sentUs;
    int64_t tookUs;
};

// Clicks into `field` and times how long its program took to act on the click: from
// the moment the button went down until the keyboard focus was there (read every
// millisecond). Input waits in the program's queue while its thread is busy, so
// this tells how soon the program answers the user. With `keyBefore`, that key is
// pressed right before the click and the time counts from it: the program reads the
// key first (a hotkey's message comes before the click), so this bounds how soon it
// took the key.
TakenInput TimedClickToFocus(HWND field, std::optional<WORD> keyBefore = std::nullopt);
// Another program's control answers WM_GETTEXT; GetWindowText would give only the
// text it was created with.
std::wstring TextOf(HWND control);
std::vector<std::wstring> ListEntries(HWND list);

// Clicks into `field`, deletes its text with Backspace and types `text`; false when
// the field did not take the focus.
bool ClearAndType(HWND field, std::wstring_view text);
// ClearAndType, then a wait until the field holds `text`.
bool ReplaceText(HWND field, std::wstring_view text);
// Where on the screen a click picks the list's entry `index`.
POINT ListEntryPoint(HWND list, size_t index);
// Clicks the list's entry `index` and waits until it is selected.
bool PickListEntry(HWND list, size_t index);
// Opens the drop-down combo box's list with a click on its arrow, clicks the item
// `index` in it and waits until the list has closed.
bool ClickComboItem(HWND combo, size_t index);
// ClickComboItem, then a wait until that item is selected.
bool PickComboItem(HWND combo, size_t index);
// Opens the drop-down combo box's list with a click on its arrow and closes it with
// another, changing nothing; false when it did not open and close.
bool OpenAndCloseDropDown(HWND combo);
// Holds the window's caption with the mouse and drags it `steps` times by `step`
// away and as many back, as the system's move loop follows; true when the window is
// back where it was.
bool DragByCaption(HWND window, POINT step, int steps);
// Drags the window by its caption `offset` away and lets go; true when it is there.
bool MoveByCaption(HWND window, POINT offset);

}  // namespace keyloom::testing
