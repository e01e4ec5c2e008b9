#include "TrayIcon.h"

#include <shellapi.h>

namespace keyloom::ui {

TrayIcon::TrayIcon(HWND owner, UINT callbackMessage, HICON icon)
    : owner_(owner), callbackMessage_(callbackMessage), icon_(icon)
{
}

TrayIcon::~TrayIcon()
{
    if (!added_)
        return;
    NOTIFYICONDATAW data = Data();
    Shell_NotifyIconW(NIM_DELETE, &data);  // the shell drops it anyway once we are gone
}

bool TrayIcon::Show()
{
    wanted_ = true;
    if (!added_)
        added_ = Add();
    return added_;
}

bool TrayIcon::OnTaskbarCreated()
{
    if (wanted_)
        added_ = Add() || Refresh();
    return added_;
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

bool TrayIcon::Add()
{
    NOTIFYICONDATAW data = Data();
    return Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

bool TrayIcon::Refresh()
{
    NOTIFYICONDATAW data = Data();
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

}  // namespace keyloom::ui
