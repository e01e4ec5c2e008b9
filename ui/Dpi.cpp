#include "Dpi.h"

#include "ScopedGdi.h"
#include "RunTimeFunctions.h"

namespace keyloom::ui {

namespace {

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
    static const auto getDpiForSystem = desktop::LoadedFunction(desktop::kGetDpiForSystem);
    return getDpiForSystem ? getDpiForSystem() : ScreenDpi();
}

UINT WindowDpi(HWND window)
{
    static const auto getDpiForWindow = desktop::LoadedFunction(desktop::kGetDpiForWindow);
    const UINT dpi = getDpiForWindow ? getDpiForWindow(window) : 0;
    return dpi ? dpi : SystemDpi();
}

SIZE FrameSize(SIZE client, DWORD style, DWORD exStyle, UINT dpi)
{
    static const auto adjustForDpi = desktop::LoadedFunction(desktop::kAdjustWindowRectExForDpi);
    RECT frame = {0, 0, client.cx, client.cy};
    const BOOL adjusted = adjustForDpi ? adjustForDpi(&frame, style, FALSE, exStyle, dpi)
                                       : AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    if (!adjusted)
        return client;  // a window short of its frame's width still shows nearly all
    return {frame.right - frame.left, frame.bottom - frame.top};
}

}  // namespace keyloom::ui
