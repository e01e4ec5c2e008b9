#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <ostream>
#include <string>

#include "HotkeyProbe.h"
#include "OtherProgramInput.h"
#include "RealInput.h"
#include "Waits.h"
#include "RecordingWindow.h"
#include "TrayIcon.h"
#include "Unit1.h"

namespace keyloom::testing {
namespace {

using ui::TForm1;

BOOL CALLBACK MatchVisibleDialog(HWND window, LPARAM result)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wstring_view(name) != L"#32770" || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
}

HWND FindDialogOf(DWORD thread)
{
    HWND found = nullptr;
    EnumThreadWindows(thread, &MatchVisibleDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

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

    TForm1 form;
};

struct SpinTyping {
    const wchar_t* typed;
    const wchar_t* shown;      // what the field shows while it has the focus
    int valueRead;             // what the cycle reads meanwhile
    const wchar_t* afterLeaving;
};

class SpinEditTyping : public MainWindowInput, public ::testing::WithParamInterface<SpinTyping> {};

TEST_P(SpinEditTyping, ReadsTheWholeNumberAndKeepsTheRangeOnceLeft)
{
    const SpinTyping& c = GetParam();
    const HWND field = Control(ui::IdSpinEdit1);
    TypeInto(field, c.typed);
    EXPECT_EQ(TextOf(field), c.shown);
    EXPECT_EQ(form.ClickIntervalValue(), c.valueRead);
    ClickElsewhere();
    EXPECT_EQ(TextOf(field), c.afterLeaving);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SpinEditTyping,
    ::testing::Values(SpinTyping{L"1200", L"1200", 1200, L"1200"},
                      SpinTyping{L"5", L"5", 5, L"10"},               // counts as typed until left
                      SpinTyping{L"25000", L"25000", 25000, L"20000"},
                      SpinTyping{L"-7", L"-7", -7, L"10"},
                      SpinTyping{L"12ab3", L"123", 123, L"123"},      // letters cannot be typed
                      SpinTyping{L"+", L"+", 10, L"+"},               // not a whole number: reads as 10
                      SpinTyping{L"99999999999", L"99999999999", 10, L"99999999999"}));

TEST_F(MainWindowInput, ArrowKeysStepByOneWithinTheRange)
{
    const HWND field = Control(ui::IdSpinEdit2);
    TypeInto(field, L"19999");
    PressKey(VK_UP);
    EXPECT_EQ(TextOf(field), L"20000");
    PressKey(VK_UP);
    EXPECT_EQ(TextOf(field), L"20000");
    PressKey(VK_DOWN);
    EXPECT_EQ(form.SkipIntervalValue(), 19999);
}

TEST_F(MainWindowInput, TypedHotkeyTextChoosesTheKeyInAnyCaseAndOtherTextNone)
{
    const HWND combo = Control(ui::IdComboBox1);
    const HWND comboEdit = FindWindowExW(combo, nullptr, L"Edit", nullptr);
    ASSERT_NE(comboEdit, nullptr);
    ASSERT_FALSE(HotkeyIsFree(VK_F1)) << "F1 is the hotkey at start";

    TypeInto(comboEdit, L"f3");
    EXPECT_FALSE(HotkeyIsFree(VK_F3));
    EXPECT_TRUE(HotkeyIsFree(VK_F1)) << "the new choice replaces the old";

    TypeInto(comboEdit, L"F0");
    EXPECT_FALSE(HotkeyIsFree(VK_F3)) << "a text naming no key keeps the current one";
}

TEST_F(MainWindowInput, RefreshListsTheGameAndAPickMakesItTheTarget)
{
    RecordingWindow game;
    ClickWindow(Control(ui::IdDaxsq));
    const HWND list = Control(ui::IdListBox1);
    const std::wstring entry = std::to_wstring(reinterpret_cast<uintptr_t>(game.Handle()) & 0xFFFFFFFFu);
    const auto index = static_cast<int>(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                     reinterpret_cast<LPARAM>(entry.c_str())));
    ASSERT_NE(index, LB_ERR) << "the game is listed by its handle's decimal value";

    const auto itemHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    ClickWindow(list, {10, 4 + index * itemHeight + itemHeight / 2});
    EXPECT_EQ(form.TargetWindow(), game.Handle());

    ClickWindow(Control(ui::IdDaxsq));
    EXPECT_EQ(form.TargetWindow(), game.Handle()) << "a refresh keeps the target";
}

// The box runs its own modal loop inside the click; a timer of this thread reads it
// from within that loop and answers it with the Enter key.
struct SeenMessageBox {
    std::wstring caption;
    std::wstring text;
    static SeenMessageBox* current;

    static void CALLBACK Answer(HWND, UINT, UINT_PTR timer, DWORD)
    {
        const HWND box = FindDialogOf(GetCurrentThreadId());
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
    SeenMessageBox seen;
    SeenMessageBox::current = &seen;
    SetTimer(nullptr, 0, 100, &SeenMessageBox::Answer);
    ClickWindow(Control(ui::IdButton1));
    PumpUntil(kReactionTimeoutMs, [&] { return !seen.caption.empty() && !FindDialogOf(GetCurrentThreadId()); });
    EXPECT_EQ(seen.caption, L"Keyloom");
    EXPECT_NE(seen.text.find(L"Спасибо"), std::wstring::npos) << "a Russian thank-you";
    EXPECT_EQ(FindDialogOf(GetCurrentThreadId()), nullptr) << "Enter closes it";
}

TEST_F(MainWindowInput, HidingTakesTheWindowToTheTrayAndTheHotkeyStillWorks)
{
    ClickWindow(Control(ui::IdButton2));
    EXPECT_FALSE(IsWindowVisible(form.Handle())) << "hidden, and with it the taskbar button";
    EXPECT_TRUE(form.Tray1()->Visible());

    PressKey(VK_F1);
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return form.Cycle().Running(); })) << "the hotkey works while hidden";
    EXPECT_FALSE(IsWindowVisible(form.Handle())) << "and the window stays hidden";
    PressKey(VK_F1);
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return !form.Cycle().Running(); }));
}

// Wine's taskbar draws the notification-area icons from its right end, one slot
// of a small icon plus a border each; ours is the only one.
POINT TrayIconSlot()
{
    RECT taskbar;
    GetWindowRect(FindWindowW(L"Shell_TrayWnd", nullptr), &taskbar);
    const int slot = GetSystemMetrics(SM_CXSMICON) + 4;
    return {taskbar.right - slot / 2, (taskbar.top + taskbar.bottom) / 2};
}

TEST_F(MainWindowInput, ADoubleClickOnTheTrayIconBringsTheWindowBackAndTheIconStays)
{
    ASSERT_NE(FindWindowW(L"Shell_TrayWnd", nullptr), nullptr) << "no taskbar on this desktop";
    RECT before;
    GetWindowRect(form.Handle(), &before);
    TypeInto(Control(ui::IdEdit1), L"12 3");
    ClickWindow(Control(ui::IdButton2));
    ASSERT_FALSE(IsWindowVisible(form.Handle()));

    ClickAt(TrayIconSlot(), true);
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return IsWindowVisible(form.Handle()) != FALSE; }));
    RECT after;
    GetWindowRect(form.Handle(), &after);
    EXPECT_TRUE(EqualRect(&before, &after)) << "back at the same place";
    EXPECT_EQ(TextOf(Control(ui::IdEdit1)), L"12 3") << "with the same contents";
    EXPECT_TRUE(form.Tray1()->Visible()) << "the icon stays after restoring";

    ClickAt(TrayIconSlot(), true);
    EXPECT_TRUE(IsWindowVisible(form.Handle())) << "a double click while shown changes nothing";
}

// A request about the form's icon, naming it and changing nothing else: the shell
// grants it only for an icon it holds.
bool NotifyShellAboutIcon(DWORD request, HWND owner)
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = ui::TrayIcon::kId;
    return Shell_NotifyIconW(request, &data) != FALSE;
}

bool ShellHoldsIcon(HWND owner)
{
    return NotifyShellAboutIcon(NIM_MODIFY, owner);
}

// The shell broadcasts "TaskbarCreated" when its taskbar is created again (it has
// then lost every icon), and also at times when it kept them.
struct TaskbarCreatedCase {
    const char* name;
    bool shellLostTheIcons;
};

class TaskbarCreatedAgain : public MainWindowInput, public ::testing::WithParamInterface<TaskbarCreatedCase> {};

void PrintTo(const TaskbarCreatedCase& c, std::ostream* out)
{
    *out << c.name;
}

TEST_P(TaskbarCreatedAgain, TheHiddenWindowsIconIsThereAndBringsTheWindowBack)
{
    ClickWindow(Control(ui::IdButton2));
    ASSERT_FALSE(IsWindowVisible(form.Handle()));
    ASSERT_TRUE(ShellHoldsIcon(form.Handle()));
    if (GetParam().shellLostTheIcons) {
        ASSERT_TRUE(NotifyShellAboutIcon(NIM_DELETE, form.Handle()));
    }

    // As the shell sends it: to every top-level window, waiting for none.
    ASSERT_TRUE(SendNotifyMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0));
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return ShellHoldsIcon(form.Handle()); })) << "the icon is not back";
    EXPECT_TRUE(form.Tray1()->Visible()) << "the icon is no longer the form's to remove at exit";

    ClickAt(TrayIconSlot(), true);
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return IsWindowVisible(form.Handle()) != FALSE; }))
        << "a double click on the icon does not bring the window back";
}

INSTANTIATE_TEST_SUITE_P(Shell, TaskbarCreatedAgain,
                         ::testing::Values(TaskbarCreatedCase{"LostTheIcons", true},
                                           TaskbarCreatedCase{"KeptTheIcons", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keyloom::testing
