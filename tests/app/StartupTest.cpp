#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "HotkeyProbe.h"
#include "RunningProgram.h"

namespace keyloom::testing {
namespace {

struct StartCase {
    const char* name;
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
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keyloom::testing
