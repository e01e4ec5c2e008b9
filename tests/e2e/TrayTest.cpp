#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "CaseNames.h"
#include "KeyloomSession.h"
#include "TrayProbe.h"
#include "Waits.h"

namespace keyloom::testing {
namespace {

// As the taskbar shows windows on Windows: Wine's shows a button for an unowned tool
// window too, so the style bits tell it rather than Wine's taskbar.
bool HasTaskbarButton(HWND window)
{
    const LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    return IsWindowVisible(window) &&
           ((exStyle & WS_EX_APPWINDOW) || (!GetWindow(window, GW_OWNER) && !(exStyle & WS_EX_TOOLWINDOW)));
}

// Keyloom hidden to the notification area with "Свернуть", then what the shell does.
class Tray : public ::testing::Test, protected KeyloomSession {
protected:
    void HideToTray()
    {
        ASSERT_NO_FATAL_FAILURE(StartKeyloomBesideGames(0));
        ClickButton(ui::IdButton2);
        ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return !IsWindowVisible(Form()) && ShellHoldsIcon(Form()); }))
            << "the window did not go to the tray";
    }
};

// A restarted shell has lost every icon and, still busy, refuses the icon again: the
// window has neither icon nor taskbar button unless it shows.
TEST_F(Tray, AHiddenWindowWhoseIconTheRestartedShellRefusesShowsMinimized)
{
    UseFaultyPlatform(L"shell-busy-after-restart");
    ASSERT_NO_FATAL_FAILURE(HideToTray());
    ASSERT_TRUE(RemoveIconFromShell(Form()));

    ASSERT_TRUE(BroadcastTaskbarCreated());
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return IsWindowVisible(Form()) != FALSE; }))
        << "the window stays hidden without an icon";
    EXPECT_TRUE(IsIconic(Form())) << "shown, but not minimized";
    EXPECT_TRUE(HasTaskbarButton(Form()));
    EXPECT_FALSE(ShellHoldsIcon(Form()));
    ExpectKeyloomAliveWithoutABox();
}

// With version 4 the icon's messages carry the event in the low word of lParam and
// the icon's id in the high word, as the shell sends them.
struct Selection : NamedCase {
    UINT event;
};

class TrayIconSelected : public Tray, public ::testing::WithParamInterface<Selection> {};

TEST_P(TrayIconSelected, BringsTheWindowBack)
{
    ASSERT_NO_FATAL_FAILURE(HideToTray());
    POINT cursor{};
    GetCursorPos(&cursor);

    ASSERT_TRUE(SendNotifyMessageW(Form(), ui::kTrayMessage, MAKEWPARAM(cursor.x, cursor.y),
                                   MAKELPARAM(GetParam().event, ui::TrayIcon::kId)));
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return IsWindowVisible(Form()) && !IsIconic(Form()); }))
        << "the window did not come back";
    EXPECT_TRUE(ShellHoldsIcon(Form())) << "the icon stays after restoring";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Shell, TrayIconSelected,
                         ::testing::Values(Selection{"EnterOrSpace", NIN_KEYSELECT},
                                           Selection{"Click", NIN_SELECT}),
                         CaseName());
// clang-format on

}  // namespace
}  // namespace keyloom::testing
