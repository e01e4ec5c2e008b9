#pragma once

#include <windows.h>

namespace keyloom::ui {

// The dots per inch the layout is drawn for; at it every size is taken as written.
inline constexpr UINT kLayoutDpi = USER_DEFAULT_SCREEN_DPI;

// Turns a length laid out at kLayoutDpi into pixels at another dpi.
class LayoutScale {
public:
    explicit LayoutScale(UINT dpi) : dpi_(dpi) {}

    UINT Dpi() const { return dpi_; }
    int Scale(int length) const { return MulDiv(length, static_cast<int>(dpi_), static_cast<int>(kLayoutDpi)); }
    // Left, top, width and height are scaled each on its own, so a scaled width
    // does not depend on where the rectangle starts.
    RECT Scale(const RECT& bounds) const;

private:
    UINT dpi_;
};

// The dpi of the primary display as the process sees it.
UINT SystemDpi();
// The dpi of the display the window is on; the system dpi on Windows before 10 1607.
UINT WindowDpi(HWND window);
// The outer size of a window of these styles whose client area has `client` size at `dpi`.
SIZE FrameSize(SIZE client, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace keyloom::ui
