#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "HotkeyProbe.h"
#include "RealInput.h"

namespace keyloom::testing {
namespace {

// Keyloom.exe started as a shortcut would start it, with a show command.
class StartedProgram {
public:
    explicit StartedProgram(WORD showCommand)
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = showCommand;
        std::wstring commandLine = L"\"" KEYLOOM_PROGRAM L"\"";
        started_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                  &process_);
        if (started_)
            WaitForInputIdle(process_.hProcess, 10'000);
        PumpUntil(10'000, [this] { return (window_ = FindMainWindow()) != nullptr; });
    }

    ~StartedProgram()
    {
        if (!started_)
            return;
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }

    HWND Window() const { return window_; }

    // Closes the window as the user would and returns the exit code.
    DWORD Close()
    {
        PostMessageW(window_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.hProcess, 10'000) != WAIT_OBJECT_0)
            return STILL_ACTIVE;
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    struct Search {
        DWORD process;
        HWND found;
    };

    static BOOL CALLBACK MatchMainWindow(HWND window, LPARAM param)
    {
        auto& search = *reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (owner != search.process || std::wstring_view(name) != L"TForm1")
            return TRUE;
        search.found = window;
        return FALSE;
    }

    HWND FindMainWindow() const
    {
        Search search{process_.dwProcessId, nullptr};
        EnumWindows(&MatchMainWindow, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    PROCESS_INFORMATION process_{};
    BOOL started_ = FALSE;
    HWND window_ = nullptr;
};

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
    StartedProgram program(c.showCommand);
    ASSERT_NE(program.Window(), nullptr) << "no main window";
    EXPECT_EQ(IsWindowVisible(program.Window()) != FALSE, c.visible);
    EXPECT_EQ(IsZoomed(program.Window()) != FALSE, c.maximized);
    EXPECT_FALSE(HotkeyIsFree(VK_F1)) << "F1 is registered at start";

    EXPECT_EQ(program.Close(), 0u);
    EXPECT_TRUE(HotkeyIsFree(VK_F1)) << "closing frees the hotkey";
}

INSTANTIATE_TEST_SUITE_P(ShowCommands, ProgramStart,
                         ::testing::Values(StartCase{"Normal", SW_SHOWNORMAL, true, false},
                                           StartCase{"MinimizedToTheTray", SW_SHOWMINNOACTIVE, false, false},
                                           StartCase{"Maximized", SW_SHOWMAXIMIZED, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keyloom::testing
