#pragma once

#include <windows.h>
#include <shellapi.h>

namespace keyloom::ui {

// The program's icon in the notification area. Wanted from the first hiding of the
// window until the program ends; the icon's messages arrive at the owner window as
// `callbackMessage`, of version 4 where the shell takes that: the low word of lParam
// the event (a mouse message, NIN_SELECT, NIN_KEYSELECT), the high word the icon's id;
// otherwise of version 0, lParam the mouse message alone. The shell may refuse the
// icon (no notification area yet at log-on, the shell restarting or busy): the icon
// stays wanted and is asked for again at the next Show and when the shell announces a
// new taskbar. A busy shell may also report an add failed after a time-out although
// it took the icon; the icon is then refreshed instead, and held.
class TrayIcon {
public:
    // Names the icon to the shell, together with the owner window.
    static constexpr UINT kId = 1;
    using NotifyFunction = BOOL WINAPI(DWORD message, PNOTIFYICONDATAW data);

    // `notify` is Shell_NotifyIconW (NotifyShell), or a stand-in for tests.
    TrayIcon(HWND owner, UINT callbackMessage, HICON icon, NotifyFunction* notify);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Wants the icon from now on and adds it unless the shell holds it already;
    // true when the shell holds it.
    bool Show();
    // The shell broadcast "TaskbarCreated": a re-created taskbar has forgotten every
    // icon, so a wanted one is added again. The shell also broadcasts it when it kept
    // its icons (on some display changes); then the add fails and the icon is
    // refreshed instead, and stays ours to remove. True when the shell holds it.
    bool OnTaskbarCreated();

private:
    NOTIFYICONDATAW Data() const;
    // Adds the icon, or refreshes it where the shell has it already, and asks for
    // version 4 of its messages.
    bool Hold();
    bool Ask(DWORD message) const;

    HWND owner_;
    UINT callbackMessage_;
    HICON icon_;
    NotifyFunction* notify_;
    bool wanted_ = false;
    bool held_ = false;  // the shell holds the icon, as far as it told
};

}  // namespace keyloom::ui
