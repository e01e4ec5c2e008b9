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
    data.uVersion = NOTIFYICON_VERSION_4;  // read with NIM_SETVERSION only
    return data;
}

// A shell that adds an icon anew sends it version-0 messages, in which Enter or Space
// on the icon comes as a right click; version 4 tells them as NIN_KEYSELECT. Silent by
// design when the shell refuses the version: the icon's double click still comes.
bool TrayIcon::Hold()
{
    if (!Ask(NIM_ADD) && !Ask(NIM_MODIFY))
        return false;
    Ask(NIM_SETVERSION);
    return true;
}

bool TrayIcon::Ask(DWORD message) const
{
    NOTIFYICONDATAW data = Data();
    return notify_(message, &data) != FALSE;
}

}  // namespace keyloom::ui
