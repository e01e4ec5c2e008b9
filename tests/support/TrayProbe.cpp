#include "TrayProbe.h"

#include <shellapi.h>

namespace keyloom::testing {

namespace {

constexpr wchar_t kTaskbarClass[] = L"Shell_TrayWnd";

bool NotifyShellAboutIcon(DWORD request, HWND owner, UINT id)
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = id;
    return Shell_NotifyIconW(request, &data) != FALSE;
}

// Refuses every request of Shell_NotifyIcon, which come as WM_COPYDATA.
LRESULT CALLBACK RefuseIcons(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA)
        return FALSE;
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateRefusingTaskbar()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &RefuseIcons;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kTaskbarClass;
    RegisterClassW(&windowClass);  // fails harmlessly when registered before
    // Topmost, so that it comes before the real taskbar when looked up by class.
    return CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kTaskbarClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
}

}  // namespace

bool ShellHoldsIcon(HWND owner, UINT id)
{
    return NotifyShellAboutIcon(NIM_MODIFY, owner, id);
}

bool RemoveIconFromShell(HWND owner, UINT id)
{
    return NotifyShellAboutIcon(NIM_DELETE, owner, id);
}

bool BroadcastTaskbarCreated()
{
    return SendNotifyMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0) != FALSE;
}

POINT TrayIconSlot()
{
    HWND taskbar = nullptr;
    // The real taskbar: the one that shows, not a stand-in.
    while ((taskbar = FindWindowExW(nullptr, taskbar, kTaskbarClass, nullptr)) && !IsWindowVisible(taskbar)) {
    }
    RECT bounds{};
    GetWindowRect(taskbar, &bounds);
    const int slot = GetSystemMetrics(SM_CXSMICON) + 4;
    return {bounds.right - slot / 2, (bounds.top + bounds.bottom) / 2};
}

RefusingShell::RefusingShell() : window_(CreateRefusingTaskbar()) {}

}  // namespace keyloom::testing
