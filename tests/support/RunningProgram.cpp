#include "RunningProgram.h"

#include "RealInput.h"
#include "Waits.h"

namespace keyloom::testing {

namespace {

constexpr DWORD kCloseTimeoutMs = 10'000;

struct WindowSearch {
    DWORD process;
    std::wstring_view windowClass;
    bool mustBeVisible;
    std::vector<HWND> found;
};

BOOL CALLBACK MatchProgramWindow(HWND window, LPARAM searchAddress)
{
    auto& search = *reinterpret_cast<WindowSearch*>(searchAddress);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (owner == search.process && search.windowClass == name && (!search.mustBeVisible || IsWindowVisible(window)))
        search.found.push_back(window);
    return TRUE;
}

}  // namespace

std::wstring PathUnderTest(std::wstring_view besideTheTest, std::wstring_view pathInBuild)
{
    wchar_t build[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"KEYLOOM_SHIPPED_BUILD", build, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(build, length) + L"\\" + std::wstring(pathInBuild)
                                           : std::wstring(besideTheTest);
}

std::wstring ProgramUnderTest(std::wstring_view besideTheTest, std::wstring_view pathInBuild)
{
    return L"\"" + PathUnderTest(besideTheTest, pathInBuild) + L"\"";
}

std::vector<HWND> ProgramWindows(DWORD process, std::wstring_view windowClass, bool mustBeVisible)
{
    WindowSearch search{process, windowClass, mustBeVisible, {}};
    EnumWindows(&MatchProgramWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindProgramWindow(DWORD process, std::wstring_view windowClass, bool mustBeVisible)
{
    const std::vector<HWND> windows = ProgramWindows(process, windowClass, mustBeVisible);
    return windows.empty() ? nullptr : windows.front();
}

RunningProgram::RunningProgram(std::wstring commandLine, std::wstring_view windowClass, WORD showCommand)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = showCommand;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_))
        return;
    WaitForInputIdle(process_.hProcess, kReactionTimeoutMs);
    PumpUntil(kReactionTimeoutMs,
              [&] { return (window_ = FindProgramWindow(process_.dwProcessId, windowClass)) != nullptr; });
}

RunningProgram::~RunningProgram()
{
    if (!process_.hProcess)
        return;
    Close();
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

bool RunningProgram::Close()
{
    if (!process_.hProcess || WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0)
        return process_.hProcess != nullptr;
    if (window_)
        PostMessageW(window_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, kCloseTimeoutMs) == WAIT_OBJECT_0)
        return true;
    End();
    return false;
}

bool RunningProgram::End()
{
    if (!process_.hProcess)
        return false;
    TerminateProcess(process_.hProcess, 1);
    return WaitForSingleObject(process_.hProcess, kCloseTimeoutMs) == WAIT_OBJECT_0;
}

DWORD RunningProgram::ExitCode() const
{
    DWORD code = STILL_ACTIVE;
    if (process_.hProcess)
        GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

}  // namespace keyloom::testing
