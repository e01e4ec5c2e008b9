#pragma once

#include <windows.h>

#include <array>
#include <span>

#include "Dpi.h"
#include "GlobalHotkey.h"

namespace keyloom::ui {

// Child control ids, named as the controls are; each with its caption.
enum ControlId : int {
    IdForm = 0,      // the window itself, as a parent
    IdLabel1 = 100,  // "Интервал щелчков в мс (1 сек=1000 мс)"
    IdLabel2,        // "Комбинация нажатий"
    IdLabel3,        // "Окно"
    IdLabel4,        // "Интервал пропусков в мс (1 сек=1000 мс)"
    IdSpinEdit1,     // the click wait
    IdButton1,       // "Инфо"
    IdGroupBox1,     // "Горячие клавиши"
    IdButonon,       // "Применить", in the group box
    IdComboBox1,     // the hotkey choice "F1".."F9", in the group box
    IdButton2,       // "Свернуть"
    IdDaxsq,         // "обновить"
    IdEdit1,         // the key sequence
    IdListBox1,      // the game windows
    IdSpinEdit2,     // the skip wait
};

// The window and its controls at kLayoutDpi; LayoutScale makes every length fit the
// window's dpi.
inline constexpr POINT kFormPosition = {192, 107};
inline constexpr SIZE kFormClientSize = {313, 229};
inline constexpr DWORD kFormStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
inline constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW | WS_EX_APPWINDOW | WS_EX_TOPMOST | WS_EX_CONTROLPARENT;
// What both waits hold at start, in ms.
inline constexpr int kStartingWait = 500;
inline constexpr std::array<const wchar_t*, desktop::kHotkeyChoices> kHotkeyItems = {L"F1", L"F2", L"F3", L"F4", L"F5",
                                                                                     L"F6", L"F7", L"F8", L"F9"};

struct ControlLayout {
    ControlId id;
    const wchar_t* className;  // null for a spin edit, which makes its own
    const wchar_t* text;
    RECT bounds;  // left, top, right, bottom within the parent
    DWORD style;
    DWORD exStyle;
    ControlId parent;  // IdGroupBox1, or IdForm
};

// Every control, in creation order, which is also the tab order.
std::span<const ControlLayout> FormControls();
// The parent a control is laid out in.
ControlId ParentOf(ControlId id);

// The layout's font at `scale`, made just small enough that every label and button
// caption fits its control; null when no font can be made.
HFONT CreateFittingFont(const LayoutScale& scale);
// Puts a control that is no spin edit at its place at `scale`, in `font`.
void PlaceControl(HWND control, const ControlLayout& layout, const LayoutScale& scale, HFONT font);

}  // namespace keyloom::ui
