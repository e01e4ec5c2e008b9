// A stand-in game client for tests and benchmarks.
// usage: stand_in_game RECORD_FILE [TITLE] [--frame-ms N] [--hang-ms N] [--stall-and-read-ms N]
// Shows a window titled TITLE ("World of Warcraft" by default) and writes every
// keyboard message it gets to RECORD_FILE, one per line:
// message wParam lParam arrival-time-in-microseconds (performance counter)
// delivery (InSendMessageEx: 0 when posted or real input, else how it was sent)
// frame-start-in-microseconds previous-frame-start-in-microseconds (both 0 unless
// --frame-ms is given).
// Lines are written while the window is open, a little after each message arrives,
// so that another program can follow them; the file is complete once the program
// has ended. With --frame-ms the window reads its messages once per frame of N ms,
// like a game's main loop, rather than as they come. With --hang-ms it stops
// answering for N ms inside its first WM_KEYDOWN, like a game client that hangs. With
// --stall-and-read-ms it stalls N ms inside its third WM_KEYDOWN and then reads its
// queue (PeekMessage) before it returns from that key.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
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
            std::fprintf(out_, "%u %llu %lld %lld %lu %lld %lld\n", m.message,
                         static_cast<unsigned long long>(m.wParam), static_cast<long long>(m.lParam),
                         static_cast<long long>(m.atMicroseconds), static_cast<unsigned long>(m.delivery),
                         static_cast<long long>(m.frameMicroseconds),
                         static_cast<long long>(m.previousFrameMicroseconds));
        }
        return std::fflush(out_) == 0;
    }

private:
    FILE* out_;
    size_t written_ = 0;
};

struct Options {
    std::wstring title = L"World of Warcraft";
    keyloom::testing::GameBehaviour behaviour;
};

// The arguments after RECORD_FILE; nothing when one is not understood.
std::optional<Options> ReadOptions(int argc, wchar_t** argv)
{
    Options options;
    int i = 2;
    if (i < argc && !std::wstring_view(argv[i]).starts_with(L"--"))
        options.title = argv[i++];
    for (; i + 1 < argc; i += 2) {
        const std::wstring_view name = argv[i];
        const auto value = static_cast<DWORD>(std::wcstoul(argv[i + 1], nullptr, 10));
        if (name == L"--frame-ms")
            options.behaviour.frameMs = value;
        else if (name == L"--hang-ms")
            options.behaviour.hangInFirstKeyDownMs = value;
        else if (name == L"--stall-and-read-ms")
            options.behaviour.stallAndReadInThirdKeyDownMs = value;
        else
            return std::nullopt;
    }
    if (i != argc)
        return std::nullopt;
    return options;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2)
        return 2;
    const std::optional<Options> options = ReadOptions(argc, argv);
    if (!options)
        return 2;
    FILE* out = _wfopen(argv[1], L"w");
    if (!out)
        return 3;

    keyloom::testing::RecordingWindow window(options->title, options->behaviour);
    RecordWriter writer(out);
    while (!window.WaitUntilClosed(kWriteEveryMs))
        writer.WriteNew(window);
    const bool written = writer.WriteNew(window) && std::fclose(out) == 0;
    LocalFree(static_cast<HLOCAL>(argv));  // the whole array, strings and all
    return written ? 0 : 4;
}
