// Drives the key cycle against a stand-in game window and reports when it started.
// usage: cycle_bench TIMER SEQUENCE CLICK_MS SKIP_MS STEPS [TITLE]
//   TIMER: "steady" (the program's timer) or "rearmed" (a message timer re-armed
//   at each tick, as a plain SetTimer-based timer behaves), for comparison.
// Prints "start <microseconds>" (performance counter) when the cycle starts and
// "cpu_ms <n>" with the process's CPU time for the run, read from Linux when
// running under Wine. Closes the target window at the end.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "AnsiText.h"
#include "KeyCycle.h"
#include "KeyDelivery.h"
#include "SteadyTimer.h"
#include "TickAlarm.h"

namespace {

using namespace keyloom;

constexpr UINT kTickMessage = WM_APP + 1;
constexpr UINT_PTR kTimerId = 1;

struct FixedFields final : CycleFields {
    std::string text;
    int click = 0;
    int skip = 0;
    std::string KeySequenceText() const override { return text; }
    int ClickIntervalValue() const override { return click; }
    int SkipIntervalValue() const override { return skip; }
};

// WM_TIMER re-armed with SetTimer whenever the interval changes: each tick counts
// from the moment the handler ran, so every late tick moves the rest of the run.
class ReArmedTimer final : public CycleTimer {
public:
    explicit ReArmedTimer(HWND window) : window_(window) {}
    void SetInterval(uint32_t ms) override
    {
        if (ms == interval_)
            return;
        interval_ = ms;
        if (enabled_)
            SetTimer(window_, kTimerId, interval_, nullptr);
    }
    void SetEnabled(bool enabled) override
    {
        enabled_ = enabled;
        if (enabled)
            SetTimer(window_, kTimerId, interval_, nullptr);
        else
            KillTimer(window_, kTimerId);
    }

private:
    HWND window_;
    uint32_t interval_ = 0;
    bool enabled_ = false;
};

// User and system CPU of this process in milliseconds, from /proc when under Wine.
long long CpuMilliseconds()
{
    FILE* stat = std::fopen("Z:\\proc\\self\\stat", "r");
    if (!stat)
        return -1;
    char buffer[1024] = {};
    const size_t length = std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    const char* fields = std::strrchr(buffer, ')');
    if (!fields || length == 0)
        return -1;
    unsigned long long utime = 0, stime = 0;
    // Fields after the command name: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
    if (std::sscanf(fields + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1;
    return static_cast<long long>((utime + stime) * 1000 / 100);  // USER_HZ is 100 on Linux
}

struct Bench {
    SteadyTimer* steady = nullptr;  // null when the re-armed timer runs
    KeyCycle* cycle = nullptr;
    int stepsLeft = 0;

    void Step()
    {
        cycle->Timer1Timer();
        if (--stepsLeft == 0)
            PostQuitMessage(0);
    }
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* bench = reinterpret_cast<Bench*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (bench && message == kTickMessage && bench->steady) {
        bench->steady->OnAlarm();
        return 0;
    }
    if (bench && message == WM_TIMER) {
        bench->Step();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND FindTarget(const std::wstring& title)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (HWND target = FindWindowW(nullptr, title.c_str()))
            return target;
        Sleep(50);
    }
    return nullptr;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 6) {
        std::fputs("usage: cycle_bench steady|rearmed SEQUENCE CLICK_MS SKIP_MS STEPS [TITLE]\n", stderr);
        return 2;
    }
    const bool steadyTimer = std::wstring(argv[1]) == L"steady";
    FixedFields fields;
    fields.text = desktop::ToAnsiCodePage(argv[2]);
    fields.click = _wtoi(argv[3]);
    fields.skip = _wtoi(argv[4]);
    Bench bench;
    bench.stepsLeft = _wtoi(argv[5]);
    const std::wstring title = argc > 6 ? argv[6] : L"World of Warcraft";

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"KeyloomCycleBench";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);

    desktop::WindowKeySink keys;
    keys.SetTargetWindow(FindTarget(title));
    if (!window || !keys.TargetWindow()) {
        std::fputs("cycle_bench: no window or no target\n", stderr);
        return 3;
    }

    desktop::PerformanceClock clock;
    desktop::PostingAlarm alarm(window, kTickMessage, clock);
    SteadyTimer steady(clock, alarm);
    ReArmedTimer reArmed(window);
    CycleTimer& timer = steadyTimer ? static_cast<CycleTimer&>(steady) : reArmed;
    bench.steady = steadyTimer ? &steady : nullptr;
    KeyCycle cycle(timer, fields, keys);
    bench.cycle = &cycle;
    if (bench.steady)
        bench.steady->OnTick([&] { bench.Step(); });
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&bench));

    const long long cpuBefore = CpuMilliseconds();
    std::printf("start %lld\n", static_cast<long long>(clock.NowMicroseconds()));
    cycle.WMHotKey();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    cycle.WMHotKey();
    PostMessageW(keys.TargetWindow(), WM_CLOSE, 0, 0);  // the stand-in writes its record and ends
    std::printf("cpu_ms %lld\n", CpuMilliseconds() - cpuBefore);
    std::printf("timer %s\n", alarm.HighResolution() ? "high-resolution" : "standard");
    DestroyWindow(window);
    LocalFree(argv);
    return 0;
}
