#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace keyloom::testing {

// A file of the build the test uses: with the environment variable
// KEYLOOM_SHIPPED_BUILD naming a build folder (as a Windows path), that build's copy
// at `pathInBuild`; otherwise `besideTheTest`, the copy built with the test. This lets
// the 64-bit tests drive the shipped 32-bit program.
std::wstring PathUnderTest(std::wstring_view besideTheTest, std::wstring_view pathInBuild);
// A program the test starts (see PathUnderTest), ready for a command line (quoted).
std::wstring ProgramUnderTest(std::wstring_view besideTheTest, std::wstring_view pathInBuild);

#ifdef KEYLOOM_PROGRAM
// Keyloom.exe: KEYLOOM_PROGRAM is where the test's build put it, relative to the test.
inline std::wstring KeyloomFile()
{
    return PathUnderTest(KEYLOOM_PROGRAM, L"app\\Keyloom.exe");
}

inline std::wstring Keyloom()
{
    return L"\"" + KeyloomFile() + L"\"";
}
#endif

// The top-level windows of class `windowClass` that `process` owns (only the visible
// ones, if asked), and the first of them.
std::vector<HWND> ProgramWindows(DWORD process, std::wstring_view windowClass, bool mustBeVisible = false);
HWND FindProgramWindow(DWORD process, std::wstring_view windowClass, bool mustBeVisible = false);

// A program started beside the test in the same desktop, found by the class of its
// top-level window. It is closed as the user closes it (WM_CLOSE to that window),
// and only terminated when it does not end by itself.
class RunningProgram {
public:
    RunningProgram(std::wstring commandLine, std::wstring_view windowClass, WORD showCommand = SW_SHOWNORMAL);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Null when the program did not start or showed no such window in time (Waits.h).
    HWND Window() const { return window_; }
    // Closes the window and waits for the program's end; true when it ended by itself.
    bool Close();
    // Terminates the program and waits for its end; true when it has ended.
    bool End();
    // The program's exit code once it has ended, STILL_ACTIVE before.
    DWORD ExitCode() const;

private:
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

}  // namespace keyloom::testing
