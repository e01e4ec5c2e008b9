#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "CaseNames.h"
#include "HotkeyProbe.h"
#include "RealInput.h"
#include "RunningProgram.h"
#include "TrayProbe.h"
#include "Unit1.h"
#include "Waits.h"

namespace keyloom::testing {
namespace {

struct StartCase : NamedCase {
    WORD showCommand;
    bool visible;
    bool maximized;
};

class ProgramStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(ProgramStart, HonoursTheShowCommandRegistersF1AndEndsCleanlyOnClose)
{
    const StartCase& c = GetParam();
    // Started as a shortcut would start it, with a show command.
    RunningProgram program(Keyloom(), L"TForm1", c.showCommand);
    ASSERT_NE(program.Window(), nullptr) << "no main window";
    EXPECT_EQ(IsWindowVisible(program.Window()) != FALSE, c.visible);
    EXPECT_EQ(IsZoomed(program.Window()) != FALSE, c.maximized);
    EXPECT_FALSE(HotkeyIsFree(VK_F1)) << "F1 is registered at start";

    EXPECT_TRUE(program.Close()) << "closing the window ends the program";
    EXPECT_EQ(program.ExitCode(), 0u);
    EXPECT_TRUE(HotkeyIsFree(VK_F1)) << "closing frees the hotkey";
}

INSTANTIATE_TEST_SUITE_P(ShowCommands, ProgramStart,
                         ::testing::Values(StartCase{"Normal", SW_SHOWNORMAL, true, false},
                                           StartCase{"MinimizedToTheTray", SW_SHOWMINNOACTIVE, false, false},
                                           StartCase{"Maximized", SW_SHOWMAXIMIZED, true, true}),
                         CaseName());

// Keyloom in the notification area: its icon there, and a double click on it shows
// the window again where it was. `hide` puts it there once it runs.
void ExpectTheIconBringsTheWindowBack(WORD showCommand, void (*hide)(HWND form))
{
    RunningProgram program(Keyloom(), L"TForm1", showCommand);
    const HWND form = program.Window();
    ASSERT_NE(form, nullptr) << "no main window";
    RECT before{};
    GetWindowRect(form, &before);
    hide(form);
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return !IsWindowVisible(form) && ShellHoldsIcon(form); }))
        << "not hidden with its icon in the notification area";

    ClickAt(TrayIconSlot(), true);
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return IsWindowVisible(form) != FALSE; }))
        << "a double click on the icon does not show the window";
    EXPECT_FALSE(IsIconic(form));
    RECT after{};
    GetWindowRect(form, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_TRUE(ShellHoldsIcon(form)) << "the icon stays";
}

TEST(Program, StartedMinimizedWaitsInTheNotificationArea)
{
    ExpectTheIconBringsTheWindowBack(SW_SHOWMINNOACTIVE, [](HWND) {});
}

TEST(Program, HidesToTheNotificationAreaAndComesBack)
{
    ExpectTheIconBringsTheWindowBack(SW_SHOWNORMAL, [](HWND form) {
        ClickWindow(GetDlgItem(form, ui::IdButton2));  // "Свернуть"
    });
}

}  // namespace
}  // namespace keyloom::testing
