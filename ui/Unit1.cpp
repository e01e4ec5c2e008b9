#include "Unit1.h"

#include <commctrl.h>

#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "AnsiText.h"
#include "ExceptionBarrier.h"
#include "GlobalHotkey.h"
#include "ProgramName.h"
#include "RunTimeFunctions.h"
#include "ShellCalls.h"
#include "WindowDiscovery.h"
#include "WindowEntry.h"
#include "WindowHandle.h"
#include "WindowText.h"

namespace keyloom::ui {

namespace {

constexpr UINT_PTR kGroupBoxSubclassId = 1;
constexpr wchar_t kCredits[] = L"Спасибо всем игрокам нашего сообщества за идеи, проверку и добрые слова!";

std::wstring ListBoxItem(HWND listBox, int index)
{
    const LRESULT length = SendMessageW(listBox, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR)
        return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(listBox, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string Narrow(const std::wstring& digits)
{
    return std::string(digits.begin(), digits.end());
}
std::wstring Widen(const std::string& digits)
{
    return std::wstring(digits.begin(), digits.end());
}

bool StartsMinimized(int showCommand)
{
    return showCommand == SW_SHOWMINNOACTIVE || showCommand == SW_SHOWMINIMIZED || showCommand == SW_MINIMIZE ||
           showCommand == SW_FORCEMINIMIZE;
}

// What the tray icon tells as its event, in the low word of lParam: with version-0
// messages the mouse message; with version 4 also NIN_SELECT for a click (Wine sends it
// after every left button-up, a double click's too) and NIN_KEYSELECT for Enter or
// Space on the icon (Windows only: Wine's taskbar takes no keyboard). Each brings the
// window back.
bool BringsTheWindowBack(UINT iconEvent)
{
    return iconEvent == WM_LBUTTONDBLCLK || iconEvent == NIN_SELECT || iconEvent == NIN_KEYSELECT;
}

}  // namespace

TForm1::TForm1() = default;

// The window goes before the members: its procedure uses them, its controls hold
// the font. The members then go in the reverse order of their making.
TForm1::~TForm1()
{
    if (window_)
        DestroyWindow(window_);
}

bool TForm1::Create(HINSTANCE instance, int showCommand)
{
    instance_ = instance;
    icon_.reset(static_cast<HICON>(
        LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0)));
    smallIcon_.reset(static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), 0)));
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TForm1::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon_.get();
    windowClass.hIconSm = smallIcon_.get();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    // Silent by design when unregistered: that fails only while another form's window
    // of the class is open, and the class goes with the program.
    class_ = WindowClassRegistration(instance, kClassName);

    // The place is on the primary display, so its dpi scales the position; the size
    // follows the dpi of the display the window then is on.
    const LayoutScale system{SystemDpi()};
    if (!CreateWindowExW(kFormExStyle, kClassName, desktop::kProgramTitle, kFormStyle, system.Scale(kFormPosition.x),
                         system.Scale(kFormPosition.y), 0, 0, nullptr, nullptr, instance, this))
        return false;
    const LayoutScale own{WindowDpi(window_)};
    const SIZE frame =
        FrameSize({own.Scale(kFormClientSize.cx), own.Scale(kFormClientSize.cy)}, kFormStyle, kFormExStyle, own.Dpi());
    if (!SetWindowPos(window_, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
        return false;

    if (StartsMinimized(showCommand))
        HideToTray();
    else
        ShowWindow(window_, showCommand == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    return StartKeyThread();
}

// Once the window shows: a thread that waits for messages makes the program count as
// ready for input (WaitForInputIdle, which a launcher may wait on), and the key thread
// waits at once.
bool TForm1::StartKeyThread()
{
    try {
        keys_ = std::make_unique<desktop::KeyThread>(window_, kNoticeMessage);
    } catch (const std::system_error&) {
        return false;
    }
    PostWaits();
    return true;
}

HWND TForm1::Control(ControlId id) const
{
    const ControlId parent = ParentOf(id);
    return GetDlgItem(parent == IdForm ? window_ : GetDlgItem(window_, parent), id);
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);
    // A window that fails while being created is not made at all.
    const LRESULT onException = message == WM_CREATE ? -1 : 0;
    return desktop::BoxOnFailure(window, onException, [&] { return form->OnMessage(message, wParam, lParam); });
}

LRESULT TForm1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return FormCreate() ? 0 : -1;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_HOTKEY:
        WMHotKey(wParam);
        return 0;
    case kNoticeMessage:
        OnNotices();
        return 0;
    case kHotkeyTakenMessage:
        ShowHotkeyTaken(static_cast<int>(wParam));
        return 0;
    case kTrayMessage:
        if (BringsTheWindowBack(LOWORD(lParam)))
            Tray1DblClick();
        return 0;
    case WM_DPICHANGED:
        OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED)
            HideToTray();
        break;
    case WM_ACTIVATE:
        if (!OnActivate(LOWORD(wParam) != WA_INACTIVE, HIWORD(wParam) != 0))
            break;
        return 0;
    case WM_SETFOCUS:
        GiveFocusBack();
        return 0;
    case WM_CLOSE:
        FormClose();
        DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY: {
        const HWND window = std::exchange(window_, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return DefWindowProcW(window, message, wParam, lParam);
    }
    default:
        if (message == taskbarCreated_ && tray_)
            OnTaskbarCreated();
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void TForm1::OnCommand(int id, int code)
{
    switch (id) {
    case IdButton1:
        Button1Click();
        break;
    case IdButonon:
        Button2Click();
        break;
    case IdButton2:
        Button3Click();
        break;
    case IdDaxsq:
        daxsqClick();
        break;
    case IdListBox1:
        if (code == LBN_SELCHANGE)
            ListBox1Click();
        break;
    case IdComboBox1:
        if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)
            ComboBox1Change(code);
        break;
    case IdSpinEdit1:
    case IdSpinEdit2:
        if (code == EN_CHANGE)
            PostWaits();
        break;
    default:
        break;
    }
}

bool TForm1::FormCreate()
{
    if (!CreateControls() || !ApplyLayout(WindowDpi(window_)))
        return false;
    hotkey_ = std::make_unique<desktop::GlobalHotkey>(window_);
    tray_ = std::make_unique<TrayIcon>(window_, kTrayMessage, smallIcon_.get(), &NotifyShell);
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    LetShellMessagesThrough();
    ChangeHotkey();
    return true;
}

// Started as administrator, Keyloom runs with higher rights than the shell, and
// Windows would drop the shell's messages to it: "TaskbarCreated" (the icon of a
// hidden window would not come back after the shell restarts, nor the window with
// it) and the icon's own messages.
void TForm1::LetShellMessagesThrough()
{
    constexpr DWORD kAllow = 1;  // MSGFLT_ALLOW
    auto* filter = desktop::LoadedFunction(desktop::kChangeWindowMessageFilterEx);
    if (!filter)
        return;
    // Silent by design: refused, the filter is what it was, and only an elevated
    // Keyloom would miss these messages.
    for (const UINT message : {taskbarCreated_, kTrayMessage})
        filter(window_, message, kAllow, nullptr);
}

bool TForm1::CreateControls()
{
    for (const ControlLayout& c : FormControls()) {
        const HWND parent = c.parent == IdForm ? window_ : Control(c.parent);
        if (SpinEdit* spin = SpinEditOf(c.id)) {
            if (!spin->Create(parent, c.id, kStartingWait))
                return false;
            continue;
        }
        if (!CreateWindowExW(c.exStyle, c.className, c.text, c.style, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance_, nullptr))
            return false;
    }
    // The group box hands its children's notifications on to the form.
    if (!SetWindowSubclass(GetDlgItem(window_, IdGroupBox1), &TForm1::GroupBoxProc, kGroupBoxSubclassId,
                           reinterpret_cast<DWORD_PTR>(this)))
        return false;

    const HWND combo = Control(IdComboBox1);
    for (const wchar_t* item : kHotkeyItems)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    SendMessageW(Control(IdEdit1), EM_SETLIMITTEXT, 0, 0);  // no length limit
    return true;
}

// Places every control and sizes the font for `dpi`: at creation and whenever the
// window moves to a display of another dpi. Should no font for `dpi` be made, the
// controls keep the layout and the font they have, and the result is false.
bool TForm1::ApplyLayout(UINT dpi)
{
    const LayoutScale scale{dpi};
    ScopedFont font(CreateFittingFont(scale));
    if (!font)
        return false;
    for (const ControlLayout& c : FormControls()) {
        if (SpinEdit* spin = SpinEditOf(c.id))
            spin->Place(scale.Scale(c.bounds), font.get(), scale);
        else
            PlaceControl(Control(c.id), c, scale, font.get());
    }
    // The old font goes only now that no control holds it any more.
    font_ = std::move(font);
    return true;
}

SpinEdit* TForm1::SpinEditOf(ControlId id)
{
    return id == IdSpinEdit1 ? &SpinEdit1 : id == IdSpinEdit2 ? &SpinEdit2 : nullptr;
}

// The system suggests a rectangle that keeps the window under the mouse as it is
// dragged. A window whose layout could not follow the dpi (no font for it) keeps its
// size with the layout and goes only to the suggested place.
void TForm1::OnDpiChanged(UINT dpi, const RECT& suggested)
{
    const UINT keepSize = ApplyLayout(dpi) ? 0 : SWP_NOSIZE;
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE | keepSize);
}

LRESULT CALLBACK TForm1::GroupBoxProc(HWND groupBox, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR self)
{
    auto& form = *reinterpret_cast<TForm1*>(self);
    return desktop::BoxOnFailure(form.window_, LRESULT{0},
                                 [&] { return form.OnGroupBoxMessage(groupBox, message, wParam, lParam); });
}

LRESULT TForm1::OnGroupBoxMessage(HWND groupBox, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
        return SendMessageW(window_, message, wParam, lParam);
    case WM_ERASEBKGND: {
        // A group box paints only its frame; as a parent it must clear its own inside.
        RECT inside;
        GetClientRect(groupBox, &inside);
        FillRect(reinterpret_cast<HDC>(wParam), &inside, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(groupBox, &TForm1::GroupBoxProc, kGroupBoxSubclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(groupBox, message, wParam, lParam);
}

void TForm1::FormClose()
{
    hotkey_->Unregister();
}

void TForm1::WMHotKey(WPARAM hotkeyId)
{
    // A key held down repeats; only a fresh press toggles.
    if (keys_ && hotkey_->IsFreshPress(hotkeyId))
        keys_->Post(CycleRequest::Toggle(KeySequenceText(), ClickIntervalValue(), SkipIntervalValue()));
}

// The cycle keeps running on the key thread; a refusal or a failing tick stopped it
// there already.
void TForm1::OnNotices()
{
    for (const CycleNotice& notice : keys_->TakeNotices()) {
        if (notice.kind == CycleNotice::Kind::KeysRefused)
            ShowKeysRefused(notice.refusal);
        else
            desktop::ShowFailure(window_, notice.what.c_str());
    }
}

// One box at a time: F1 pressed while it is up starts the cycle again, which the game
// refuses again, and that only stops the cycle.
void TForm1::ShowKeysRefused(Refusal refusal)
{
    WarnOnce(refusalShown_, refusal == Refusal::HigherRights ? kKeysRefusedText : kKeysNotTakenText);
}

// While a box of the kind `shown` stands for is up, another of its kind is not shown.
void TForm1::WarnOnce(bool& shown, const wchar_t* text)
{
    if (shown)
        return;
    shown = true;
    MessageBoxW(window_, text, desktop::kProgramTitle, MB_OK | MB_ICONWARNING);
    shown = false;
}

// Each tick takes the waits' values at that tick: the key thread hears of every change.
void TForm1::PostWaits()
{
    if (keys_)
        keys_->Post(CycleRequest::Waits(ClickIntervalValue(), SkipIntervalValue()));
}

void TForm1::daxsqClick()
{
    const HWND list = Control(IdListBox1);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (HWND game : desktop::FindGameWindows({window_})) {
        const std::wstring entry = Widen(WindowEntryText(desktop::IdOf(game)));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
}

void TForm1::ListBox1Click()
{
    const HWND list = Control(IdListBox1);
    const auto selected = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    if (selected == LB_ERR)
        return;
    if (const auto window = ParseWindowEntry(Narrow(ListBoxItem(list, selected)))) {
        targetWindow_ = desktop::WindowOf(*window);
        if (keys_)
            keys_->Post(CycleRequest::PickTarget(desktop::IdOf(targetWindow_)));
    }
}

void TForm1::ComboBox1Change(int code)
{
    const HWND combo = Control(IdComboBox1);
    if (code == CBN_SELCHANGE) {
        hotkeyIndex_ = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    } else {
        // A typed text picks the item it names, in any letter case; any other text none.
        const std::wstring typed = WindowText(combo);
        hotkeyIndex_ = typed.empty() ? CB_ERR
                                     : static_cast<int>(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                                     reinterpret_cast<LPARAM>(typed.c_str())));
    }
    ChangeHotkey();
}

// The box comes from a message of the window's own: at the start the window is still
// being created, and in the middle of a pick the drop-down is still open.
void TForm1::ChangeHotkey()
{
    const int chosen = SelectedHotkeyIndex();
    if (hotkey_->RegisterSelectedHotKey(chosen) != desktop::HotkeyChange::HeldElsewhere)
        return;
    ShowRegisteredHotkey();
    // Silent by design when refused: the post fails only on a queue of 10,000 messages,
    // which a window thread that answers never holds; the choice shows the right key.
    PostMessageW(window_, kHotkeyTakenMessage, static_cast<WPARAM>(chosen), 0);
}

// The choice names the key that toggles; with none at all, what the player chose stays.
void TForm1::ShowRegisteredHotkey()
{
    const UINT key = hotkey_->RegisteredKey();
    if (!key)
        return;
    hotkeyIndex_ = static_cast<int>(key - VK_F1);
    SendMessageW(Control(IdComboBox1), CB_SETCURSEL, static_cast<WPARAM>(hotkeyIndex_), 0);
}

// One box at a time, as for refused keys.
void TForm1::ShowHotkeyTaken(int choice)
{
    if (choice >= 0 && choice < desktop::kHotkeyChoices)
        WarnOnce(hotkeyTakenShown_, HotkeyTakenText(kHotkeyItems[static_cast<size_t>(choice)]).c_str());
}

// user32's own formatting, as the spin edit writes its numbers.
std::wstring TForm1::HotkeyTakenText(const wchar_t* keyName)
{
    wchar_t text[std::size(kHotkeyTakenFormat) + 8];  // the format with a key's name for %ls
    wsprintfW(text, kHotkeyTakenFormat, keyName);
    return text;
}

int TForm1::SelectedHotkeyIndex() const
{
    return hotkeyIndex_;
}

void TForm1::Button1Click()
{
    MessageBoxW(window_, kCredits, desktop::kProgramTitle, MB_OK);
}

void TForm1::Button2Click()
{
    ChangeHotkey();
}

void TForm1::Button3Click()
{
    HideToTray();
}

// A window already showing is still brought forward: a shell may have taken the
// activation between the double click's two clicks, after the first one (NIN_SELECT)
// brought the window back.
void TForm1::Tray1DblClick()
{
    // A minimize from outside (the taskbar button, SC_MINIMIZE) hid the window while
    // it was minimized: it is restored, where it was.
    if (!IsWindowVisible(window_) || IsIconic(window_))
        ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
    // Silent by design: Windows may refuse the foreground to a program the user is
    // not using; the window then shows and its taskbar button flashes.
    SetForegroundWindow(window_);
}

// Hiding the window also takes its taskbar button away, so it happens only once the
// icon is there to bring it back. While the shell refuses the icon, the window is
// minimized instead and keeps its taskbar button; the icon follows with the next
// "TaskbarCreated".
void TForm1::HideToTray()
{
    if (tray_->Show())
        ShowWindow(window_, SW_HIDE);
    else if (!IsIconic(window_))
        ShowWindow(window_, IsWindowVisible(window_) ? SW_MINIMIZE : SW_SHOWMINNOACTIVE);
}

// A window minimized while the shell refused the icon goes to the tray once the
// icon is there. A hidden window whose icon the new shell refuses (busy as it starts)
// would have neither icon nor taskbar button: it shows minimized, without taking the
// activation, and its icon is asked for again at the next "TaskbarCreated" or
// "Свернуть".
void TForm1::OnTaskbarCreated()
{
    const bool held = tray_->OnTaskbarCreated();
    if (held && IsIconic(window_))
        ShowWindow(window_, SW_HIDE);
    else if (!held && !IsWindowVisible(window_))
        ShowWindow(window_, SW_SHOWMINNOACTIVE);
}

// As a dialog: the control that had the keyboard focus when the window was left
// gets it back when the window is active again; the first one in tab order at first.
// False when the activation is left to the system: a minimized window gets no focus.
bool TForm1::OnActivate(bool active, bool minimized)
{
    if (!active) {
        const HWND focus = GetFocus();
        if (focus && IsChild(window_, focus))
            focus_ = focus;
        return true;
    }
    if (minimized)
        return false;
    GiveFocusBack();
    return true;
}

void TForm1::GiveFocusBack()
{
    if (!focus_ || !IsChild(window_, focus_) || !IsWindowVisible(focus_))
        focus_ = GetNextDlgTabItem(window_, nullptr, FALSE);
    if (focus_)
        SetFocus(focus_);
}

std::string TForm1::KeySequenceText() const
{
    return desktop::ToAnsiCodePage(WindowText(Control(IdEdit1)));
}

int TForm1::ClickIntervalValue() const
{
    return SpinEdit1.Value();
}

int TForm1::SkipIntervalValue() const
{
    return SpinEdit2.Value();
}

}  // namespace keyloom::ui
