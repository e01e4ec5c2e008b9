#include "TrayIcon.h"

namespace keyloom::ui {

TrayIcon::TrayIcon(HWND owner, UINT callbackMessage, HICON icon, NotifyFunction* notify)
    : owner_(owner), callbackMessage_(callbackMessage), icon_(icon), notify_(notify)
{
}

// The shell drops the icon anyway once the program is gone, but leaves it drawn
// until the mouse passes over it.
TrayIcon::~TrayIcon()
{
    if (held_)
        Ask(NIM_DELETE);
}

bool TrayIcon::Show()
{
    wanted_ = true;
    if (!held_)
        held_ = Hold();
    return held_;
}

bool TrayIcon::OnTaskbarCreated()
{
    if (wanted_)
        held_ = Hold();
    return held_;
}

NOTIFYICONDATAW TrayIcon::Data() const
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner_;
    data.uID = kId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;  // an empty tip: no hint text
    data.uCallbackMessage = callbackMessage_;
    data.hIcon = icon_;
    return data;
}

bool TrayIcon::Hold()
{
    return Ask(NIM_ADD) || Ask(NIM_MODIFY);
}

bool TrayIcon::Ask(DWORD message) const
{
    NOTIFYICONDATAW data = Data();
    return notify_(message, &data) != FALSE;
}

}  // namespace keyloom::ui
