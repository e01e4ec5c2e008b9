#pragma once

#include <windows.h>
#include <shellapi.h>

namespace keyloom::ui {

// The program's icon in the notification area. Shown from the first hiding of
// the window until the program ends; the icon's mouse messages arrive at the
// owner window as `callbackMessage`.
class TrayIcon {
public:
    // Names the icon to the shell, together with the owner window.
    static constexpr UINT kId = 1;

    TrayIcon(HWND owner, UINT callbackMessage, HICON icon);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Adds the icon unless it is already there; false when the shell refused it.
    bool Show();
    bool Visible() const { return visible_; }
    // The shell broadcast "TaskbarCreated": a re-created taskbar has forgotten every
    // icon, so a shown one is added again. The shell also broadcasts it when it kept
    // its icons (on some display changes); then the add fails and the icon is
    // refreshed instead, and stays ours to remove.
    void OnTaskbarCreated();

private:
    NOTIFYICONDATAW Data() const;
    bool Add();
    bool Refresh();

    HWND owner_;
    UINT callbackMessage_;
    HICON icon_;
    bool visible_ = false;
};

}  // namespace keyloom::ui
