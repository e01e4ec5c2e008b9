#include "ProgramDialogs.h"

#include "RunningProgram.h"

namespace keyloom::testing {

namespace {

// The class of a message box, as of any dialog.
constexpr wchar_t kDialogClass[] = L"#32770";

DWORD ProcessOf(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

}  // namespace

HWND DialogOf(HWND window)
{
    return FindProgramWindow(ProcessOf(window), kDialogClass, true);
}

size_t CountDialogsOf(HWND window)
{
    return ProgramWindows(ProcessOf(window), kDialogClass, true).size();
}

HWND DialogOfThisProgram()
{
    return FindProgramWindow(GetCurrentProcessId(), kDialogClass, true);
}

}  // namespace keyloom::testing
