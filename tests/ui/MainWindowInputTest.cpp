#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <ostream>
#include <string>

#include "CaseNames.h"
#include "HotkeyProbe.h"
#include "OtherProgramInput.h"
#include "ProgramDialogs.h"
#include "RealInput.h"
#include "RunningProgram.h"
#include "Waits.h"
#include "RecordingWindow.h"
#include "ScopedWindow.h"
#include "TrayProbe.h"
#include "Unit1.h"

namespace keyloom::testing {
namespace {

using ui::TForm1;

// The main window on screen, driven by real mouse and keyboard input only.
class MainWindowInput : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
    }

    void SetUp() override
    {
        ASSERT_TRUE(form.Create(GetModuleHandleW(nullptr), SW_SHOWNORMAL));
        SetForegroundWindow(form.Handle());
        // The first key of a fresh process can arrive late; a harmless one goes first.
        PressKey(VK_SHIFT);
        PumpMessages(100);
    }

    // Clicks into a field and replaces its text by typing.
    void TypeInto(HWND field, std::wstring_view text)
    {
        EXPECT_TRUE(ClearAndType(field, text)) << "control " << GetDlgCtrlID(field) << " did not take the focus";
    }

    // Moves the focus away with a click on the key sequence field.
    void ClickElsewhere() { ClickWindow(Control(ui::IdEdit1), {8, 8}); }

    HWND Control(ui::ControlId id) const { return form.Control(id); }

    // The form lives as long as the test, unless the test ends it early.
    std::optional<TForm1> holder_;
    TForm1& form = holder_.emplace();
};

struct SpinTyping {
    const wchar_t* typed;
    const wchar_t* shown;  // what the field shows while it has the focus
    int valueRead;         // what the cycle reads meanwhile
    const wchar_t* afterLeaving;
};

class SpinEditTyping : public MainWindowInput, public ::testing::WithParamInterface<SpinTyping> {};

TEST_P(SpinEditTyping, ReadsTheWholeNumberAndKeepsTheRangeOnceLeft)
{
    const SpinTyping& c = GetParam();
    const HWND field = Control(ui::IdSpinEdit1);
    TypeInto(field, c.typed);
    EXPECT_EQ(AwaitValue([&] { return TextOf(field); }, std::wstring(c.shown)), c.shown);
    EXPECT_EQ(form.ClickIntervalValue(), c.valueRead);
    ClickElsewhere();
    EXPECT_EQ(AwaitValue([&] { return TextOf(field); }, std::wstring(c.afterLeaving)), c.afterLeaving);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Texts, SpinEditTyping,
    ::testing::Values(SpinTyping{L"1200", L"1200", 1200, L"1200"},
                      SpinTyping{L"5", L"5", 5, L"10"},               // counts as typed until left
                      SpinTyping{L"25000", L"25000", 25000, L"20000"},
                      SpinTyping{L"-7", L"-7", -7, L"10"},
                      SpinTyping{L"12ab3", L"123", 123, L"123"},      // letters cannot be typed
                      SpinTyping{L"+", L"+", 10, L"+"},               // not a whole number: reads as 10
                      SpinTyping{L"99999999999", L"99999999999", 10, L"99999999999"}));
// clang-format on

struct SpinStep {
    const wchar_t* typed;
    WORD arrow;
    const wchar_t* shown;  // after the arrow
};

class SpinEditStepping : public MainWindowInput, public ::testing::WithParamInterface<SpinStep> {};

TEST_P(SpinEditStepping, ArrowKeysStepByOneWithinTheRange)
{
    const SpinStep& c = GetParam();
    const HWND field = Control(ui::IdSpinEdit2);
    TypeInto(field, c.typed);
    ASSERT_EQ(AwaitValue([&] { return TextOf(field); }, std::wstring(c.typed)), c.typed);
    PressKey(c.arrow);
    EXPECT_EQ(AwaitValue([&] { return TextOf(field); }, std::wstring(c.shown)), c.shown);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Steps, SpinEditStepping,
    ::testing::Values(SpinStep{L"19999", VK_UP, L"20000"}, SpinStep{L"20000", VK_UP, L"20000"},
                      SpinStep{L"20000", VK_DOWN, L"19999"}, SpinStep{L"11", VK_DOWN, L"10"},
                      SpinStep{L"10", VK_DOWN, L"10"},
                      // typed beyond the range: a step goes to the nearer bound, never around
                      SpinStep{L"2147483647", VK_UP, L"20000"}, SpinStep{L"-2147483648", VK_DOWN, L"10"},
                      SpinStep{L"-5", VK_UP, L"10"}));
// clang-format on

TEST_F(MainWindowInput, TypedHotkeyTextChoosesTheKeyInAnyCaseAndOtherTextNone)
{
    const HWND combo = Control(ui::IdComboBox1);
    const HWND comboEdit = FindWindowExW(combo, nullptr, L"Edit", nullptr);
    ASSERT_NE(comboEdit, nullptr);
    ASSERT_FALSE(HotkeyIsFree(VK_F1)) << "F1 is the hotkey at start";

    TypeInto(comboEdit, L"f3");
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [] { return !HotkeyIsFree(VK_F3) && HotkeyIsFree(VK_F1); }))
        << "the new choice replaces the old";

    TypeInto(comboEdit, L"F0");
    ASSERT_EQ(AwaitValue([&] { return TextOf(comboEdit); }, std::wstring(L"F0")), L"F0");
    EXPECT_FALSE(HotkeyIsFree(VK_F3)) << "a text naming no key keeps the current one";
}

TEST_F(MainWindowInput, RefreshListsTheGameAndAPickMakesItTheTarget)
{
    RecordingWindow game;
    ClickWindow(Control(ui::IdDaxsq));
    const HWND list = Control(ui::IdListBox1);
    const std::wstring entry = std::to_wstring(reinterpret_cast<uintptr_t>(game.Handle()) & 0xFFFFFFFFu);
    const auto listed = [&] {
        return static_cast<int>(
            SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry.c_str())));
    };
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return listed() != LB_ERR; }))
        << "the game is listed by its handle's decimal value";

    const auto itemHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    ClickWindow(list, {10, 4 + listed() * itemHeight + itemHeight / 2});
    EXPECT_EQ(AwaitValue([&] { return form.TargetWindow(); }, game.Handle()), game.Handle());

    ClickWindow(Control(ui::IdDaxsq));
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == LB_ERR; }))
        << "the refresh fills the list afresh, with no entry selected";
    EXPECT_EQ(form.TargetWindow(), game.Handle()) << "a refresh keeps the target";
}

// The Info box, opened with a click on "Инфо": it runs its own modal loop inside the
// click, where a timer of this thread reads it and answers it with the Enter key.
class SeenMessageBox {
public:
    std::wstring caption;
    std::wstring text;

    // Waits until the box was read and has gone.
    static SeenMessageBox OpenInfoAndAnswer(const TForm1& form)
    {
        SeenMessageBox seen;
        current = &seen;
        const UINT_PTR timer = SetTimer(nullptr, 0, 100, &Answer);
        ClickWindow(form.Control(ui::IdButton1));
        PumpUntil(kReactionTimeoutMs, [&] { return !seen.caption.empty() && !DialogOfThisProgram(); });
        // Fails harmlessly when the timer has answered the box and killed itself.
        KillTimer(nullptr, timer);
        return seen;
    }

private:
    static SeenMessageBox* current;

    static void CALLBACK Answer(HWND, UINT, UINT_PTR timer, DWORD)
    {
        const HWND box = DialogOfThisProgram();
        if (!box)
            return;
        KillTimer(nullptr, timer);
        current->caption = TextOf(box);
        current->text = TextOf(GetDlgItem(box, 0xFFFF));  // the message box's text control
        INPUT enter[2] = {};
        enter[0].type = enter[1].type = INPUT_KEYBOARD;
        enter[0].ki.wVk = enter[1].ki.wVk = VK_RETURN;
        enter[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, enter, sizeof(INPUT));
    }
};
SeenMessageBox* SeenMessageBox::current = nullptr;

TEST_F(MainWindowInput, InfoShowsTheCreditsInAMessageBoxCaptionedKeyloom)
{
    const SeenMessageBox seen = SeenMessageBox::OpenInfoAndAnswer(form);
    EXPECT_EQ(seen.caption, L"Keyloom");
    EXPECT_NE(seen.text.find(L"Спасибо"), std::wstring::npos) << "a Russian thank-you";
    EXPECT_EQ(DialogOfThisProgram(), nullptr) << "Enter closes it";
}

TEST_F(MainWindowInput, HidingTakesTheWindowToTheTrayAndTheHotkeyStillWorks)
{
    ClickWindow(Control(ui::IdButton2));
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return !IsWindowVisible(form.Handle()); }))
        << "hidden, and with it the taskbar button";
    EXPECT_TRUE(ShellHoldsIcon(form.Handle()));

    PressKey(VK_F1);
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return form.CycleRunning(); })) << "the hotkey works while hidden";
    EXPECT_FALSE(IsWindowVisible(form.Handle())) << "and the window stays hidden";
    PressKey(VK_F1);
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return !form.CycleRunning(); }));
}

TEST_F(MainWindowInput, ADoubleClickOnTheTrayIconBringsTheWindowBackAndTheIconStays)
{
    ASSERT_NE(FindWindowW(L"Shell_TrayWnd", nullptr), nullptr) << "no taskbar on this desktop";
    RECT before;
    GetWindowRect(form.Handle(), &before);
    TypeInto(Control(ui::IdEdit1), L"12 3");
    ClickWindow(Control(ui::IdButton2));
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return !IsWindowVisible(form.Handle()); }));

    ClickAt(TrayIconSlot(), true);
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return IsWindowVisible(form.Handle()) != FALSE; }));
    RECT after;
    GetWindowRect(form.Handle(), &after);
    EXPECT_TRUE(EqualRect(&before, &after)) << "back at the same place";
    EXPECT_EQ(TextOf(Control(ui::IdEdit1)), L"12 3") << "with the same contents";
    EXPECT_TRUE(ShellHoldsIcon(form.Handle())) << "the icon stays after restoring";

    ClickAt(TrayIconSlot(), true);
    EXPECT_TRUE(IsWindowVisible(form.Handle())) << "a double click while shown changes nothing";
}

// The shell broadcasts "TaskbarCreated" when its taskbar is created again (it has
// then lost every icon), and also at times when it kept them.
struct TaskbarCreatedCase : NamedCase {
    bool shellLostTheIcons;
};

class TaskbarCreatedAgain : public MainWindowInput, public ::testing::WithParamInterface<TaskbarCreatedCase> {};

TEST_P(TaskbarCreatedAgain, TheHiddenWindowsIconIsThereAndBringsTheWindowBack)
{
    ClickWindow(Control(ui::IdButton2));
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return !IsWindowVisible(form.Handle()); }));
    ASSERT_TRUE(ShellHoldsIcon(form.Handle()));
    if (GetParam().shellLostTheIcons) {
        ASSERT_TRUE(RemoveIconFromShell(form.Handle()));
    }

    ASSERT_TRUE(BroadcastTaskbarCreated());
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return ShellHoldsIcon(form.Handle()); })) << "the icon is not back";

    ClickAt(TrayIconSlot(), true);
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return IsWindowVisible(form.Handle()) != FALSE; }))
        << "a double click on the icon does not bring the window back";
    const HWND window = form.Handle();
    holder_.reset();
    EXPECT_FALSE(ShellHoldsIcon(window)) << "the icon outlives the program";
}

INSTANTIATE_TEST_SUITE_P(Shell, TaskbarCreatedAgain,
                         ::testing::Values(TaskbarCreatedCase{"LostTheIcons", true},
                                           TaskbarCreatedCase{"KeptTheIcons", false}),
                         CaseName());

bool IconExists(HICON icon)
{
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return false;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return true;
}

// Everything the window made goes with it: the window and its class, the icon in the
// tray and the icons, the font, the hotkey.
TEST_F(MainWindowInput, EndingTheWindowReleasesAllItMade)
{
    ClickWindow(Control(ui::IdButton2));
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return ShellHoldsIcon(form.Handle()); }));
    const HWND window = form.Handle();
    const auto icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
    const auto smallIcon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
    const auto font = reinterpret_cast<HFONT>(SendMessageW(Control(ui::IdEdit1), WM_GETFONT, 0, 0));
    ASSERT_TRUE(IconExists(icon) && IconExists(smallIcon));
    ASSERT_NE(GetObjectType(font), 0u);

    holder_.reset();

    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(ShellHoldsIcon(window)) << "the icon outlives the window";
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), TForm1::kClassName, &windowClass));
    EXPECT_FALSE(IconExists(icon));
    EXPECT_FALSE(IconExists(smallIcon));
    EXPECT_EQ(GetObjectType(font), 0u);
    EXPECT_TRUE(RegisterHotKey(nullptr, 1, 0, VK_F1)) << "F1 is still held";
    UnregisterHotKey(nullptr, 1);
}

// While the shell refuses the icon, "Свернуть" minimizes the window normally: its
// taskbar button stays, so it can be brought back. When the shell announces a new
// taskbar, the icon is added and the minimized window goes to the tray after all.
TEST_F(MainWindowInput, WhileTheShellRefusesTheIconTheWindowIsMinimizedNotHidden)
{
    RECT before;
    GetWindowRect(form.Handle(), &before);
    auto refusing = std::make_optional<RefusingShell>();
    ASSERT_NE(refusing->Handle(), nullptr);
    ClickWindow(Control(ui::IdButton2));
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return IsIconic(form.Handle()) != FALSE; }));
    EXPECT_TRUE(IsWindowVisible(form.Handle())) << "its taskbar button is gone with no icon to bring it back";
    EXPECT_TRUE(GetWindowLongW(form.Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);

    refusing.reset();
    ASSERT_TRUE(BroadcastTaskbarCreated());
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return ShellHoldsIcon(form.Handle()); }))
        << "the icon did not follow the new taskbar";
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return !IsWindowVisible(form.Handle()); }));

    ClickAt(TrayIconSlot(), true);
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return IsWindowVisible(form.Handle()) != FALSE; }));
    EXPECT_FALSE(IsIconic(form.Handle()));
    RECT after;
    GetWindowRect(form.Handle(), &after);
    EXPECT_TRUE(EqualRect(&before, &after)) << "back at the same place";
}

// A minimize from outside (the taskbar button, a "show desktop" command) comes as
// SC_MINIMIZE; the double click on the icon brings the window back restored.
TEST_F(MainWindowInput, AfterASystemMinimizeTheIconRestoresTheWindowWhereItWas)
{
    RECT before;
    GetWindowRect(form.Handle(), &before);
    SendMessageW(form.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return !IsWindowVisible(form.Handle()); }));
    ASSERT_TRUE(ShellHoldsIcon(form.Handle()));

    ClickAt(TrayIconSlot(), true);
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return IsWindowVisible(form.Handle()) != FALSE; }));
    EXPECT_FALSE(IsIconic(form.Handle())) << "shown, but still minimized";
    RECT after;
    GetWindowRect(form.Handle(), &after);
    EXPECT_TRUE(EqualRect(&before, &after)) << "back at the same place";
}

TEST_F(MainWindowInput, AtStartTheFirstControlInTabOrderHasTheFocus)
{
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return FocusOf(form.Handle()) == Control(ui::IdSpinEdit1); }))
        << "the focus is on control " << GetDlgCtrlID(FocusOf(form.Handle()));
}

// The user leaves the window with the keyboard focus on a control and comes back.
struct FocusRoundTrip : NamedCase {
    ui::ControlId clicked;  // before leaving
    void (*leaveAndComeBack)(TForm1& form);
    ui::ControlId focused;  // when back: the control that had the focus on leaving
};

class FocusComesBack : public MainWindowInput, public ::testing::WithParamInterface<FocusRoundTrip> {
public:
    // Another window is clicked, then a bare spot of the form. (Not its caption: a
    // click there starts a drag whose end this thread, caught in the drag, could not
    // send.)
    static void SwitchToAnotherWindowAndBack(TForm1& form)
    {
        const ScopedWindow other = ActivateAnotherWindow();
        POINT bareSpot = {4, 100};
        ClientToScreen(form.Handle(), &bareSpot);
        ClickAt(bareSpot);
    }

    static void OpenTheInfoBoxAndAnswerIt(TForm1& form) { SeenMessageBox::OpenInfoAndAnswer(form); }

    static void MinimizeAndRestoreFromTheTray(TForm1& form)
    {
        Minimize(form);
        ClickAt(TrayIconSlot(), true);
    }

    // The icon's events as a shell gives them whose taskbar takes the activation on
    // the double click's second click: the first click (NIN_SELECT) has already
    // brought the window back, and only the double click itself is left to bring it
    // forward again.
    static void RestoreFromATrayWhoseTaskbarTakesTheSecondClick(TForm1& form)
    {
        Minimize(form);
        SendIconEvent(form, NIN_SELECT);
        const ScopedWindow taskbar = ActivateAnotherWindow();
        SendIconEvent(form, WM_LBUTTONDBLCLK);
    }

private:
    static ScopedWindow ActivateAnotherWindow()
    {
        HWND other = CreateWindowExW(0, WC_EDITW, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 300, 300, 200, nullptr,
                                     nullptr, nullptr, nullptr);
        ClickToFocus(other);
        return ScopedWindow(other);
    }

    static void Minimize(TForm1& form)
    {
        SendMessageW(form.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        PumpUntil(kReactionTimeoutMs, [&] { return !IsWindowVisible(form.Handle()); });
    }

    // A version 4 icon's callback: the event in lParam's low word, the icon's id in
    // its high word.
    static void SendIconEvent(TForm1& form, UINT iconEvent)
    {
        SendMessageW(form.Handle(), ui::kTrayMessage, 0, MAKELPARAM(iconEvent, 0));
    }
};

TEST_P(FocusComesBack, ToTheControlThatHadIt)
{
    const FocusRoundTrip& c = GetParam();
    ASSERT_TRUE(ClickToFocus(Control(c.clicked), {8, 8}));
    c.leaveAndComeBack(form);
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return FocusOf(form.Handle()) == Control(c.focused); }))
        << "the focus is on control " << GetDlgCtrlID(FocusOf(form.Handle()));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Ways, FocusComesBack,
    ::testing::Values(
        FocusRoundTrip{"SwitchingWindows", ui::IdEdit1, &FocusComesBack::SwitchToAnotherWindowAndBack, ui::IdEdit1},
        // The click on "Инфо" moves the focus to it, as in any dialog.
        FocusRoundTrip{"InfoBox", ui::IdEdit1, &FocusComesBack::OpenTheInfoBoxAndAnswerIt, ui::IdButton1},
        FocusRoundTrip{"Tray", ui::IdEdit1, &FocusComesBack::MinimizeAndRestoreFromTheTray, ui::IdEdit1},
        FocusRoundTrip{"TrayWithTheTaskbarActive", ui::IdEdit1,
                       &FocusComesBack::RestoreFromATrayWhoseTaskbarTakesTheSecondClick, ui::IdEdit1}),
    CaseName());
// clang-format on

}  // namespace
}  // namespace keyloom::testing
