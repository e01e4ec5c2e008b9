// Keyloom: presses keys in a game window on a timed cycle.

#include <windows.h>
#include <commctrl.h>

#include "ExceptionBarrier.h"
#include "MessageLoop.h"
#include "ProgramName.h"
#include "SystemDll.h"
#include "Unit1.h"

namespace {

using keyloom::desktop::kProgramTitle;

bool InitializeCommonControls()
{
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS;
    return InitCommonControlsEx(&controls) != FALSE;
}

int Run(HINSTANCE instance, int showCommand)
{
    keyloom::ui::TForm1 Form1;
    if (!InitializeCommonControls() || !Form1.Create(instance, showCommand)) {
        MessageBoxW(nullptr, L"Не удалось создать главное окно.", kProgramTitle, MB_OK | MB_ICONERROR);
        return 1;
    }
    return keyloom::ui::RunMessageLoop(Form1.Handle());
}

}  // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the system names them otherwise
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    keyloom::desktop::LimitDllSearchToSystemFolder();
    // The window's own procedures catch what their handlers throw; this catches what
    // setting the window up or taking it down throws.
    return keyloom::desktop::BoxOnFailure(nullptr, 1, [&] { return Run(instance, showCommand); });
}
