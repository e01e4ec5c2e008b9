#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "Dpi.h"
#include "KeyCycle.h"
#include "KeyDelivery.h"
#include "PowerThrottling.h"
#include "ScopedGdi.h"
#include "SpinEdit.h"
#include "SteadyTimer.h"
#include "TickAlarm.h"
#include "TrayIcon.h"

namespace keyloom::desktop {
class GlobalHotkey;
}

namespace keyloom::ui {

// Messages of the main window's own.
inline constexpr UINT kTickMessage = WM_APP + 1;   // the cycle's alarm, while the message loop is away
inline constexpr UINT kTrayMessage = WM_APP + 2;   // mouse activity on the tray icon
inline constexpr UINT kKeysRefusedMessage = WM_APP + 3;  // the game refused a key; told after the tick

// Child control ids; the names are the controls' names.
enum ControlId : int {
    IdLabel1 = 100,
    IdLabel2,
    IdLabel3,
    IdLabel4,
    IdSpinEdit1,
    IdButton1,
    IdGroupBox1,
    IdButonon,
    IdComboBox1,
    IdButton2,
    IdDaxsq,
    IdEdit1,
    IdListBox1,
    IdSpinEdit2,
};

// The main window, Form1: the settings of the key cycle, the hotkey and the
// target window, and the way to the Info message and to the notification area.
// Each event is a thin handler calling into the cycle and the desktop operations.
class TForm1 final : public CycleFields, private CycleEvents {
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

    const KeyCycle& Cycle() const { return *cycle_; }
    // The cycle's alarm, for the message loop that waits on it.
    desktop::TickAlarm& CycleAlarm() const { return *alarm_; }
    HWND TargetWindow() const { return keys_.TargetWindow(); }

    // What the cycle reads from the window: Edit1, SpinEdit1, SpinEdit2.
    std::string KeySequenceText() const override;
    int ClickIntervalValue() const override;
    int SkipIntervalValue() const override;

    // What the player is told when the game refuses the keys.
    static constexpr wchar_t kKeysRefusedText[] =
        L"Игра не принимает нажатия: её окно запущено с правами администратора, а Keyloom — нет. "
        L"Закройте Keyloom и запустите его так же, от имени администратора.";

private:
    void CycleStarted() override;
    void CycleStopped() override;
    void KeysRefused() override;
    void TellKeysRefused();
    void LetShellMessagesThrough();

    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK GroupBoxProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    LRESULT OnGroupBoxMessage(HWND groupBox, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(int id, int code);
    bool CreateControls();
    bool ApplyLayout(UINT dpi);
    void PlaceControl(ControlId id, const RECT& bounds, const LayoutScale& scale, HFONT font);
    void OnDpiChanged(UINT dpi, const RECT& suggested);
    SpinEdit* SpinEditOf(ControlId id);

    // Handlers, named after the component and the event.
    bool FormCreate();
    void FormClose();
    void WMHotKey(WPARAM hotkeyId);
    void Timer1Timer();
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
    int hotkeyIndex_ = 0;
    SpinEdit SpinEdit1{kMinInterval, kMaxInterval};
    SpinEdit SpinEdit2{kMinInterval, kMaxInterval};
    desktop::PerformanceClock clock_;
    desktop::WindowKeySink keys_;
    desktop::ExecutionSpeed executionSpeed_;
    std::unique_ptr<desktop::TickAlarm> alarm_;
    std::unique_ptr<SteadyTimer> Timer1;
    std::unique_ptr<KeyCycle> cycle_;
    std::unique_ptr<desktop::GlobalHotkey> hotkey_;
    std::unique_ptr<TrayIcon> tray_;
};

}  // namespace keyloom::ui
