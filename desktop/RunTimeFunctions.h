#pragma once

#include <windows.h>

#include "SystemDll.h"

namespace keyloom::desktop {

// Every function the program looks up at run time instead of importing, and why.
// Each caller keeps going, in a way of its own, where the lookup finds nothing, so a
// misspelt name would go unseen: each one added here gets its row in
// tests/desktop/RunTimeFunctionsTest.cpp too.

// kernel32, Windows 8 and Windows 7 with KB2533623: the DLL search limited to the
// system folder (LimitDllSearchToSystemFolder).
using SetDefaultDllDirectoriesFunction = BOOL WINAPI(DWORD directoryFlags);
inline constexpr SystemFunction<SetDefaultDllDirectoriesFunction> kSetDefaultDllDirectories{L"kernel32.dll",
                                                                                            "SetDefaultDllDirectories"};

// kernel32, Windows 8 and later: execution speed throttling (ExecutionSpeed).
using SetProcessInformationFunction = BOOL WINAPI(HANDLE process, int informationClass, void* information, DWORD size);
inline constexpr SystemFunction<SetProcessInformationFunction> kSetProcessInformation{L"kernel32.dll",
                                                                                      "SetProcessInformation"};

// user32, Windows 7 and later: the shell's messages let through to an elevated
// window. Looked up all the same, so that a system without it loses only those
// messages and still starts the program.
using ChangeWindowMessageFilterExFunction = BOOL WINAPI(HWND window, UINT message, DWORD action, void* status);
inline constexpr SystemFunction<ChangeWindowMessageFilterExFunction> kChangeWindowMessageFilterEx{
    L"user32.dll", "ChangeWindowMessageFilterEx"};

// user32, Windows 10 1607 and later: the per-window dpi, which the program follows
// where the system has it.
using GetDpiForWindowFunction = UINT WINAPI(HWND window);
using GetDpiForSystemFunction = UINT WINAPI();
using AdjustWindowRectExForDpiFunction = BOOL WINAPI(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi);
inline constexpr SystemFunction<GetDpiForWindowFunction> kGetDpiForWindow{L"user32.dll", "GetDpiForWindow"};
inline constexpr SystemFunction<GetDpiForSystemFunction> kGetDpiForSystem{L"user32.dll", "GetDpiForSystem"};
inline constexpr SystemFunction<AdjustWindowRectExForDpiFunction> kAdjustWindowRectExForDpi{L"user32.dll",
                                                                                            "AdjustWindowRectExForDpi"};

// winmm, which is no known DLL: imported, it would be searched for in the program's
// folder first. It is loaded from the system folder (SystemDll), and only by
// SystemTimerResolution, which only a system without high-resolution timers needs.
using TimePeriodFunction = UINT WINAPI(UINT periodMilliseconds);
inline constexpr SystemFunction<TimePeriodFunction> kTimeBeginPeriod{L"winmm.dll", "timeBeginPeriod"};
inline constexpr SystemFunction<TimePeriodFunction> kTimeEndPeriod{L"winmm.dll", "timeEndPeriod"};

}  // namespace keyloom::desktop
