// Keyloom: presses keys in a game window on a timed cycle.

#include <windows.h>
#include <commctrl.h>

#include "ExceptionBarrier.h"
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

int RunMessageLoop(HWND form)
{
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        // Tab and the arrow keys move between the controls, as in a dialog.
        if (IsDialogMessageW(form, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return got == 0 ? static_cast<int>(message.wParam) : 1;
}

int Run(HINSTANCE instance, int showCommand)
{
    keyloom::ui::TForm1 Form1;
    if (!InitializeCommonControls() || !Form1.Create(instance, showCommand)) {
        MessageBoxW(nullptr, L"Не удалось создать главное окно.", kProgramTitle, MB_OK | MB_ICONERROR);
        return 1;
    }
    return RunMessageLoop(Form1.Handle());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    // The window's own procedures catch what their handlers throw; this catches what
    // setting the window up or taking it down throws.
    return keyloom::desktop::Guarded(nullptr, 1, [&] { return Run(instance, showCommand); });
}
