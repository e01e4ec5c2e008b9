#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "Dpi.h"
#include "FormLayout.h"
#include "KeyCycle.h"
#include "KeyThread.h"
#include "ScopedGdi.h"
#include "SpinEdit.h"
#include "TrayIcon.h"
#include "WindowClassRegistration.h"

namespace keyloom::desktop {
class GlobalHotkey;
}

namespace keyloom::ui {

// Messages of the main window's own.
inline constexpr UINT kTrayMessage = WM_APP + 2;         // mouse activity on the tray icon
inline constexpr UINT kNoticeMessage = WM_APP + 3;       // the key thread has told something (KeyThread::TakeNotices)
inline constexpr UINT kHotkeyTakenMessage = WM_APP + 4;  // another program holds the chosen key; wParam: its choice

// The main window, Form1: the settings of the key cycle, the hotkey and the
// target window, and the way to the Info message and to the notification area.
// Each event is a thin handler. The cycle runs on the key thread: the hotkey, a pick
// and every change of a wait become requests to it, and what it tells comes back as
// kNoticeMessage. Every handler runs on the window's thread.
class TForm1 final {
public:
    static constexpr wchar_t kClassName[] = L"TForm1";

    TForm1();
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Creates the window and honours the start-up show command: a minimized start
    // goes straight to the notification area. False when the window cannot be made.
    bool Create(HINSTANCE instance, int showCommand);
    HWND Handle() const { return window_; }
    HWND Control(ControlId id) const;

    bool CycleRunning() const { return keys_ && keys_->CycleRunning(); }
    // The window picked last, which the key thread presses the keys in.
    HWND TargetWindow() const { return targetWindow_; }

    // What the cycle takes from the window: Edit1, SpinEdit1, SpinEdit2.
    std::string KeySequenceText() const;
    int ClickIntervalValue() const;
    int SkipIntervalValue() const;

    // What the player is told when the game refuses the keys: because it runs with
    // higher rights, or for any other reason.
    static constexpr wchar_t kKeysRefusedText[] =
        L"Игра не принимает нажатия: её окно запущено с правами администратора, а Keyloom — нет. "
        L"Закройте Keyloom и запустите его так же, от имени администратора.";
    static constexpr wchar_t kKeysNotTakenText[] = L"Окно игры не принимает нажатия от Keyloom.";
    // What the player is told when the chosen hotkey cannot be had: %ls stands for
    // its name (F1..F9).
    static constexpr wchar_t kHotkeyTakenFormat[] =
        L"Клавиша %ls занята другой программой (может быть, другим Keyloom). Выберите другую в «Горячие клавиши».";
    static std::wstring HotkeyTakenText(const wchar_t* keyName);

private:
    bool StartKeyThread();
    void OnNotices();
    void ShowKeysRefused(Refusal refusal);
    void WarnOnce(bool& shown, const wchar_t* text);
    void ChangeHotkey();
    void ShowRegisteredHotkey();
    void ShowHotkeyTaken(int choice);
    void PostWaits();
    void LetShellMessagesThrough();

    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK GroupBoxProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    LRESULT OnGroupBoxMessage(HWND groupBox, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(int id, int code);
    bool CreateControls();
    bool ApplyLayout(UINT dpi);
    void OnDpiChanged(UINT dpi, const RECT& suggested);
    SpinEdit* SpinEditOf(ControlId id);

    // Handlers, named after the component and the event; the two buttons' cross over:
    // "Применить" (butonon) is handled by Button2Click, "Свернуть" (Button2) by
    // Button3Click.
    bool FormCreate();
    void FormClose();
    // The window's thread: hands the press to the key thread (KeyCycle::Toggle).
    void WMHotKey(WPARAM hotkeyId);
    void daxsqClick();
    void ListBox1Click();
    void ComboBox1Change(int code);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Tray1DblClick();

    void HideToTray();
    void OnTaskbarCreated();
    bool OnActivate(bool active, bool minimized);
    void GiveFocusBack();
    int SelectedHotkeyIndex() const;

    // In the order they are made, so that each goes after what uses it: the class
    // refers to the icons, the tray icon to the small one, the controls to the font.
    // The window itself goes first of all (~TForm1).
    HINSTANCE instance_ = nullptr;
    ScopedIcon icon_;
    ScopedIcon smallIcon_;
    WindowClassRegistration class_;
    ScopedFont font_;
    HWND window_ = nullptr;
    UINT taskbarCreated_ = 0;
    HWND focus_ = nullptr;  // the control to give the keyboard focus to when active
    HWND targetWindow_ = nullptr;
    int hotkeyIndex_ = 0;
    bool refusalShown_ = false;      // a box tells of refused keys now
    bool hotkeyTakenShown_ = false;  // a box tells of a hotkey another program holds now
    SpinEdit SpinEdit1{kMinInterval, kMaxInterval};
    SpinEdit SpinEdit2{kMinInterval, kMaxInterval};
    std::unique_ptr<desktop::KeyThread> keys_;
    std::unique_ptr<desktop::GlobalHotkey> hotkey_;
    std::unique_ptr<TrayIcon> tray_;
};

}  // namespace keyloom::ui
