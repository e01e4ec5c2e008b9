#include "Dpi.h"

#include "ScopedGdi.h"
#include "SystemDll.h"

namespace keyloom::ui {

namespace {

// Windows 10 1607 brought the per-window dpi functions; the program still starts
// on Windows 7, so they are looked up when run, not linked.
using GetDpiForWindowFunction = UINT WINAPI(HWND);
using GetDpiForSystemFunction = UINT WINAPI();
using AdjustWindowRectExForDpiFunction = BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT);

template <typename Function>
Function* User32Function(const char* name)
{
    return desktop::LoadedFunction<Function>(L"user32.dll", name);
}

UINT ScreenDpi()
{
    const ScopedScreenDc screen;
    const int dpi = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return dpi > 0 ? static_cast<UINT>(dpi) : kLayoutDpi;
}

}  // namespace

RECT LayoutScale::Scale(const RECT& bounds) const
{
    const int left = Scale(static_cast<int>(bounds.left));
    const int top = Scale(static_cast<int>(bounds.top));
    return {left, top, left + Scale(static_cast<int>(bounds.right - bounds.left)),
            top + Scale(static_cast<int>(bounds.bottom - bounds.top))};
}

UINT SystemDpi()
{
    static const auto getDpiForSystem = User32Function<GetDpiForSystemFunction>("GetDpiForSystem");
    return getDpiForSystem ? getDpiForSystem() : ScreenDpi();
}

UINT WindowDpi(HWND window)
{
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    const UINT dpi = getDpiForWindow ? getDpiForWindow(window) : 0;
    return dpi ? dpi : SystemDpi();
}

SIZE FrameSize(SIZE client, DWORD style, DWORD exStyle, UINT dpi)
{
    static const auto adjustForDpi = User32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    RECT frame = {0, 0, client.cx, client.cy};
    const BOOL adjusted = adjustForDpi ? adjustForDpi(&frame, style, FALSE, exStyle, dpi)
                                       : AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    if (!adjusted)
        return client;  // a window short of its frame's width still shows nearly all
    return {frame.right - frame.left, frame.bottom - frame.top};
}

}  // namespace keyloom::ui
