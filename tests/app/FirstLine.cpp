// A program with Keyloom.exe's imports and manifest that ends at its first line: the
// DLLs the system loads for it are those it loads for Keyloom.exe before Keyloom's
// first line runs.
// usage: first_line [DLL]
// Given a DLL's name, it first loads that DLL as a program does that leaves the
// DLL search as it is: the DLL in its own folder comes first.

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

namespace {

// One function of each DLL Keyloom.exe imports, so that this program imports them too.
void* const kImports[] = {reinterpret_cast<void*>(&InitCommonControlsEx), reinterpret_cast<void*>(&GetStockObject),
                          reinterpret_cast<void*>(&Shell_NotifyIconW),    reinterpret_cast<void*>(&MessageBoxW),
                          reinterpret_cast<void*>(&GetTickCount64),       reinterpret_cast<void*>(&OpenProcessToken)};

}  // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the system names them otherwise
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int)
{
    if (*commandLine)
        LoadLibraryW(commandLine);
    // Each read once, so that no import is dropped as unused.
    for (void* import : kImports) {
        void* volatile used = import;
        (void)used;
    }
    return 0;
}
