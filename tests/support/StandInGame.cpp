// A stand-in game client for tests and benchmarks.
// usage: stand_in_game RECORD_FILE [TITLE]
// Shows a window titled TITLE ("World of Warcraft" by default) and, once the window
// is closed, writes every keyboard message it got to RECORD_FILE, one per line:
// message wParam lParam arrival-time-in-microseconds (performance counter).

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "RecordingWindow.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2)
        return 2;
    const std::wstring title = argc > 2 ? argv[2] : L"World of Warcraft";
    FILE* out = _wfopen(argv[1], L"w");
    if (!out)
        return 3;

    keyloom::testing::RecordingWindow window(title);
    window.WaitUntilClosed();
    for (const auto& m : window.Messages())
        std::fprintf(out, "%u %llu %lld %lld\n", m.message, static_cast<unsigned long long>(m.wParam),
                     static_cast<long long>(m.lParam), static_cast<long long>(m.atMicroseconds));
    const bool written = std::fclose(out) == 0;
    LocalFree(argv);
    return written ? 0 : 4;
}
