#include "Unit1.h"

#include <commctrl.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "AnsiText.h"
#include "ExceptionBarrier.h"
#include "Hotkey.h"
#include "SystemDll.h"
#include "WindowDiscovery.h"
#include "WindowList.h"
#include "WindowMessages.h"
#include "WindowText.h"

namespace keyloom::ui {

namespace {

constexpr POINT kFormPosition = {192, 107};
constexpr SIZE kFormClientSize = {313, 229};
constexpr DWORD kFormStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW | WS_EX_APPWINDOW | WS_EX_TOPMOST | WS_EX_CONTROLPARENT;
// Every length here is in pixels at kLayoutDpi; LayoutScale makes them fit the window's dpi.
constexpr int kFontHeight = 11;  // 8 point
// However wide the face that stands in for the font, it is not made smaller than this.
constexpr int kLeastFontHeight = 8;
// Room a caption leaves at the sides of its control: a push button's frame and focus
// rectangle; a group box's frame and the gap before its caption.
constexpr int kButtonCaptionMargin = 4;
constexpr int kGroupCaptionMargin = 8;
constexpr int kItemHeight = 13;
constexpr int kDropDownBorders = 2;
constexpr UINT_PTR kGroupBoxSubclassId = 1;
constexpr wchar_t kCredits[] =
    L"Спасибо всем игрокам нашего сообщества за идеи, проверку и добрые слова!";
constexpr std::array<const wchar_t*, desktop::kHotkeyChoices> kHotkeyItems = {L"F1", L"F2", L"F3", L"F4", L"F5",
                                                        L"F6", L"F7", L"F8", L"F9"};

struct ControlLayout {
    ControlId id;
    const wchar_t* className;  // null for a spin edit, which makes its own
    const wchar_t* text;
    RECT bounds;  // left, top, right, bottom within the parent
    DWORD style;
    DWORD exStyle;
    ControlId parent;  // IdGroupBox1, or 0 for the form itself
};

constexpr RECT Bounds(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kChild | SS_LEFT | SS_NOPREFIX;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr ControlId kForm = ControlId{0};

// In creation order, which is also the tab order.
const ControlLayout kLayout[] = {
    {IdLabel1, WC_STATICW, L"Интервал щелчков в мс (1 сек=1000 мс)", Bounds(8, 10, 205, 13), kLabel, 0, kForm},
    {IdLabel2, WC_STATICW, L"Комбинация нажатий", Bounds(8, 74, 109, 13), kLabel, 0, kForm},
    {IdLabel3, WC_STATICW, L"Окно", Bounds(176, 106, 26, 13), kLabel, 0, kForm},
    {IdLabel4, WC_STATICW, L"Интервал пропусков в мс (1 сек=1000 мс)", Bounds(8, 42, 214, 13), kLabel, 0, kForm},
    {IdSpinEdit1, nullptr, nullptr, Bounds(216, 8, 89, 22), 0, 0, kForm},
    {IdButton1, WC_BUTTONW, L"Инфо", Bounds(24, 184, 57, 25), kButton, 0, kForm},
    {IdGroupBox1, WC_BUTTONW, L"Горячие клавиши", Bounds(8, 128, 161, 49), kChild | BS_GROUPBOX,
     WS_EX_CONTROLPARENT, kForm},
    {IdButonon, WC_BUTTONW, L"Применить", Bounds(8, 16, 89, 25), kButton, 0, IdGroupBox1},
    {IdComboBox1, WC_COMBOBOXW, L"", Bounds(104, 20, 49, 21), kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN,
     0, IdGroupBox1},
    {IdButton2, WC_BUTTONW, L"Свернуть", Bounds(120, 184, 65, 25), kButton, 0, kForm},
    {IdDaxsq, WC_BUTTONW, L"обновить", Bounds(96, 104, 75, 17), kButton, 0, kForm},
    {IdEdit1, WC_EDITW, L"1", Bounds(128, 72, 177, 21), kChild | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, kForm},
    {IdListBox1, WC_LISTBOXW, L"", Bounds(208, 104, 97, 105),
     kChild | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE, kForm},
    {IdSpinEdit2, nullptr, nullptr, Bounds(224, 40, 81, 22), 0, 0, kForm},
};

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

std::string Narrow(const std::wstring& digits) { return std::string(digits.begin(), digits.end()); }
std::wstring Widen(const std::string& digits) { return std::wstring(digits.begin(), digits.end()); }

// Sets a combo box's selection field to `field` high; returns how much the whole box
// is then short of `height`.
int ComboBoxShortfall(HWND comboBox, int field, int height)
{
    SendMessageW(comboBox, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    RECT box;
    return GetWindowRect(comboBox, &box) ? height - static_cast<int>(box.bottom - box.top) : 0;
}

// A combo box's height follows its font, which does not grow in step with the dpi,
// so its selection field is set to make the whole box `height` high. The box adds a
// fixed amount to the field, which differs between systems (and is not what Wine's
// CB_GETITEMHEIGHT tells), so a first try measures it.
void SetComboBoxHeight(HWND comboBox, int height)
{
    if (const int shortfall = ComboBoxShortfall(comboBox, height, height))
        ComboBoxShortfall(comboBox, height + shortfall, height);
}

// The room a control leaves for its caption, or none when its text is no caption.
std::optional<int> CaptionRoom(const ControlLayout& c, const LayoutScale& scale)
{
    const int width = scale.Scale(static_cast<int>(c.bounds.right - c.bounds.left));
    if (std::wstring_view(c.className ? c.className : L"") == WC_STATICW)
        return width;
    if (std::wstring_view(c.className ? c.className : L"") != WC_BUTTONW)
        return std::nullopt;
    const int margin = (c.style & BS_TYPEMASK) == BS_GROUPBOX ? kGroupCaptionMargin : kButtonCaptionMargin;
    return width - 2 * scale.Scale(margin);
}

class ScreenDc {
public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ~ScreenDc()
    {
        if (dc_)
            ReleaseDC(nullptr, dc_);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

bool CaptionsFit(HDC dc, HFONT font, const LayoutScale& scale)
{
    const HGDIOBJ previous = SelectObject(dc, font);
    bool fit = true;
    for (const ControlLayout& c : kLayout) {
        const std::optional<int> room = CaptionRoom(c, scale);
        SIZE extent{};
        if (room && GetTextExtentPoint32W(dc, c.text, lstrlenW(c.text), &extent) && extent.cx > *room) {
            fit = false;
            break;
        }
    }
    SelectObject(dc, previous);
    return fit;
}

HFONT CreateCaptionFont(int height)
{
    // The captions are Russian: a face picked for another code page's charset may
    // have no Cyrillic letters.
    return CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

// The layout's font at `scale`, made just small enough that every label and button
// caption fits its control. The layout fits MS Sans Serif; where another face stands
// in for it (Wine gives DejaVu Sans, about 15 % wider), the font is made smaller.
// Null when no font can be made.
HFONT CreateFittingFont(const LayoutScale& scale)
{
    const ScreenDc screen;
    const int least = scale.Scale(kLeastFontHeight);
    for (int height = scale.Scale(kFontHeight);; --height) {
        const HFONT font = CreateCaptionFont(height);
        // Without a screen to measure on, the layout's own size is the best guess.
        if (!font || height <= least || !screen.get() || CaptionsFit(screen.get(), font, scale))
            return font;
        DeleteObject(font);
    }
}

bool StartsMinimized(int showCommand)
{
    return showCommand == SW_SHOWMINNOACTIVE || showCommand == SW_SHOWMINIMIZED || showCommand == SW_MINIMIZE ||
           showCommand == SW_FORCEMINIMIZE;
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
    icon_.reset(static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                              GetSystemMetrics(SM_CYICON), 0)));
    smallIcon_.reset(static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0)));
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
    const SIZE frame = FrameSize({own.Scale(kFormClientSize.cx), own.Scale(kFormClientSize.cy)}, kFormStyle,
                                 kFormExStyle, own.Dpi());
    if (!SetWindowPos(window_, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
        return false;

    if (StartsMinimized(showCommand))
        HideToTray();
    else
        ShowWindow(window_, showCommand == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    return true;
}

HWND TForm1::Control(ControlId id) const
{
    if (id == IdButonon || id == IdComboBox1)
        return GetDlgItem(GetDlgItem(window_, IdGroupBox1), id);
    return GetDlgItem(window_, id);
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
    return desktop::Guarded(window, onException, [&] { return form->OnMessage(message, wParam, lParam); });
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
    case kTrayMessage:
        if (LOWORD(lParam) == WM_LBUTTONDBLCLK)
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
            TellWaits();
        break;
    default:
        break;
    }
}

bool TForm1::FormCreate()
{
    if (!CreateControls() || !ApplyLayout(WindowDpi(window_)))
        return false;
    try {
        keys_ = std::make_unique<desktop::KeyThread>(window_, kNoticeMessage);
    } catch (const std::system_error&) {
        return false;
    }
    TellWaits();
    hotkey_ = std::make_unique<desktop::GlobalHotkey>(window_);
    tray_ = std::make_unique<TrayIcon>(window_, kTrayMessage, smallIcon_.get());
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    LetShellMessagesThrough();
    hotkey_->RegisterSelectedHotKey(SelectedHotkeyIndex());
    return true;
}

// Started as administrator, Keyloom runs with higher rights than the shell, and
// Windows would drop the shell's messages to it: "TaskbarCreated" (the icon of a
// hidden window would not come back after the shell restarts, nor the window with
// it) and the icon's own mouse messages.
void TForm1::LetShellMessagesThrough()
{
    // ChangeWindowMessageFilterEx: Windows 7 and later.
    using FilterFunction = BOOL WINAPI(HWND, UINT, DWORD, void*);
    constexpr DWORD kAllow = 1;  // MSGFLT_ALLOW
    auto* filter = desktop::LoadedFunction<FilterFunction>(L"user32.dll", "ChangeWindowMessageFilterEx");
    if (!filter)
        return;
    // Silent by design: refused, the filter is what it was, and only an elevated
    // Keyloom would miss these messages.
    for (const UINT message : {taskbarCreated_, kTrayMessage})
        filter(window_, message, kAllow, nullptr);
}

bool TForm1::CreateControls()
{
    for (const ControlLayout& c : kLayout) {
        const HWND parent = c.parent == kForm ? window_ : GetDlgItem(window_, c.parent);
        if (SpinEdit* spin = SpinEditOf(c.id)) {
            if (!spin->Create(parent, c.id, 500))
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
    for (const ControlLayout& c : kLayout)
        PlaceControl(c.id, scale.Scale(c.bounds), scale, font.get());
    SendMessageW(Control(IdComboBox1), CB_SETITEMHEIGHT, 0, scale.Scale(kItemHeight));
    SendMessageW(Control(IdListBox1), LB_SETITEMHEIGHT, 0, scale.Scale(kItemHeight));
    // The old font goes only now that no control holds it any more.
    font_ = std::move(font);
    return true;
}

void TForm1::PlaceControl(ControlId id, const RECT& bounds, const LayoutScale& scale, HFONT font)
{
    if (SpinEdit* spin = SpinEditOf(id)) {
        spin->Place(bounds, font, scale);
        return;
    }
    const HWND control = Control(id);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    const int height = bounds.bottom - bounds.top;
    // A combo box's window height takes in the room for its drop-down list.
    const int dropDown = id == IdComboBox1 ? static_cast<int>(kHotkeyItems.size()) * scale.Scale(kItemHeight) +
                                                 scale.Scale(kDropDownBorders)
                                           : 0;
    SetWindowPos(control, nullptr, bounds.left, bounds.top, bounds.right - bounds.left, height + dropDown,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (id == IdComboBox1)
        SetComboBoxHeight(control, height);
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
    return desktop::Guarded(form.window_, LRESULT{0},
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
    if (hotkey_->IsFreshPress(hotkeyId))
        keys_->Post(CycleRequest::Hotkey(KeySequenceText(), ClickIntervalValue(), SkipIntervalValue()));
}

// The cycle keeps running on the key thread; a refusal or a failing tick stopped it
// there already.
void TForm1::OnNotices()
{
    for (const CycleNotice& notice : keys_->TakeNotices()) {
        if (notice.kind == CycleNotice::Kind::KeysRefused)
            TellKeysRefused(notice.refusal);
        else
            desktop::ShowFailure(window_, notice.what.c_str());
    }
}

// One box at a time: F1 pressed while it is up starts the cycle again, which the game
// refuses again, and that only stops the cycle.
void TForm1::TellKeysRefused(Refusal refusal)
{
    if (refusalShown_)
        return;
    refusalShown_ = true;
    MessageBoxW(window_, refusal == Refusal::HigherRights ? kKeysRefusedText : kKeysNotTakenText,
                desktop::kProgramTitle, MB_OK | MB_ICONWARNING);
    refusalShown_ = false;
}

// Each tick takes the waits' values at that tick: the key thread hears of every change.
void TForm1::TellWaits()
{
    if (keys_)
        keys_->Post(CycleRequest::Waits(ClickIntervalValue(), SkipIntervalValue()));
}

void TForm1::daxsqClick()
{
    const HWND list = Control(IdListBox1);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (HWND game : desktop::FindGameWindows({window_})) {
        const std::wstring entry = Widen(WindowEntryText(desktop::HandleValue(game)));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
}

void TForm1::ListBox1Click()
{
    const HWND list = Control(IdListBox1);
    const auto selected = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    if (selected == LB_ERR)
        return;
    if (const auto handle = ParseWindowEntry(Narrow(ListBoxItem(list, selected)))) {
        targetWindow_ = desktop::HandleFromValue(*handle);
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
    hotkey_->RegisterSelectedHotKey(SelectedHotkeyIndex());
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
    hotkey_->RegisterSelectedHotKey(SelectedHotkeyIndex());
}

void TForm1::Button3Click()
{
    HideToTray();
}

void TForm1::Tray1DblClick()
{
    if (IsWindowVisible(window_) && !IsIconic(window_))
        return;
    // A minimize from outside (the taskbar button, SC_MINIMIZE) hid the window while
    // it was minimized: it is restored, where it was.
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
// icon is there.
void TForm1::OnTaskbarCreated()
{
    if (tray_->OnTaskbarCreated() && IsIconic(window_))
        ShowWindow(window_, SW_HIDE);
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
