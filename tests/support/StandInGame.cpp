// A stand-in game client for tests and benchmarks.
// usage: stand_in_game RECORD_FILE [TITLE [--hang-ms N]]
// Shows a window titled TITLE ("World of Warcraft" by default) and writes every
// keyboard message it gets to RECORD_FILE, one per line:
// message wParam lParam arrival-time-in-microseconds (performance counter)
// message-time-in-milliseconds (GetMessageTime: when a posted message was posted).
// Lines are written while the window is open, a little after each message arrives,
// so that another program can follow them; the file is complete once the program
// has ended. With --hang-ms the window stops answering for N ms inside its first
// WM_KEYDOWN, like a game client that hangs.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "RecordingWindow.h"

namespace {

// Writing happens on this thread, never on the window's, so arrival times stay unaffected.
constexpr DWORD kWriteEveryMs = 20;

class RecordWriter {
public:
    explicit RecordWriter(FILE* out) : out_(out) {}

    bool WriteNew(const keyloom::testing::RecordingWindow& window)
    {
        for (const auto& m : window.Messages(written_)) {
            ++written_;
            std::fprintf(out_, "%u %llu %lld %lld %lu\n", m.message, static_cast<unsigned long long>(m.wParam),
                         static_cast<long long>(m.lParam), static_cast<long long>(m.atMicroseconds),
                         static_cast<unsigned long>(m.postedAtMilliseconds));
        }
        return std::fflush(out_) == 0;
    }

private:
    FILE* out_;
    size_t written_ = 0;
};

// The N of "--hang-ms N" after the title; 0 (no hang) without it.
DWORD HangMilliseconds(int argc, wchar_t** argv)
{
    if (argc < 5 || std::wstring_view(argv[3]) != L"--hang-ms")
        return 0;
    return static_cast<DWORD>(std::wcstoul(argv[4], nullptr, 10));
}

}  // namespace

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

    keyloom::testing::RecordingWindow window(title, HangMilliseconds(argc, argv));
    RecordWriter writer(out);
    while (!window.WaitUntilClosed(kWriteEveryMs))
        writer.WriteNew(window);
    const bool written = writer.WriteNew(window) && std::fclose(out) == 0;
    LocalFree(argv);
    return written ? 0 : 4;
}
