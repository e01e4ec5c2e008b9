// Drives the key cycle against a stand-in game window for a given time and reports
// when it started and what it cost.
// usage: cycle_bench SENDER SEQUENCE CLICK_MS SKIP_MS SECONDS [TITLE]
//   SENDER: "floor"    the least this platform needs: a high-resolution waitable
//                      timer armed for each due time and waited on by the UI thread's
//                      own loop, and a plain SendMessage pair per key;
//           "floor-window" the floor in a program that shows a window, as Keyloom
//                      does: under Wine a thread with a window on the display does
//                      more at each wake-up;
//           "rearmed"  a message timer (SetTimer) re-armed whenever the interval
//                      changes, as a plain platform timer behaves.
// The others have a message-only window. All walk the sequence with the program's
// KeyCycle and send each key as a plain SendMessage pair; all but "rearmed" keep
// their grid with its SteadyTimer. The program itself, Keyloom.exe, is measured
// beside them, driven by keyloom_driver.
// Standard input gives one line first: the Linux process ids of this program and of
// the prefix's wineserver (Wine opens files inside the wineserver, so /proc/self
// would be the server's). Prints "start <microseconds>" (performance counter) when
// the cycle starts, then after the run "steps <n>", the CPU time in nanoseconds
// from the start until the last step's keys were delivered: "cpu_ns" of all of this
// process's threads, "ui_cpu_ns" of its UI thread, "server_cpu_ns" of the
// wineserver (which serves every process of the prefix, the game included), and
// "timer <kind>". Closes the target window at the end.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "AnsiText.h"
#include "KeyCycle.h"
#include "LinuxCpu.h"
#include "Pumps.h"
#include "PerformanceClock.h"
#include "ScopedHandle.h"
#include "SteadyTimer.h"
#include "WaitableTimer.h"

namespace {

using namespace keyloom;

constexpr UINT_PTR kTimerId = 1;
constexpr DWORD kSettleMs = 300;

// The sequence and the waits the command line gives.
struct FixedFields {
    std::string text;
    int click = 0;
    int skip = 0;
};

// Takes the steps and ends the run at the first step at or after its end.
struct Run {
    KeyCycle* cycle = nullptr;
    const desktop::PerformanceClock* clock = nullptr;
    const testing::LinuxIds* ids = nullptr;
    int64_t seconds = 0;
    int64_t endsAt = 0;
    int steps = 0;
    bool over = false;
    testing::CpuReading atEnd;

    void Step()
    {
        if (over)
            return;
        cycle->Timer1Timer();
        ++steps;
        if (clock->NowMicroseconds() >= endsAt) {
            atEnd = ids->Read();
            over = true;
            PostQuitMessage(0);
        }
    }
};

// WM_TIMER re-armed with SetTimer whenever the interval changes: each new interval
// counts from the moment the handler ran, so the lateness of every wake-up at an
// interval change moves the rest of the run.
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
    void SetIntervalFromLastTick(uint32_t ms) override { SetInterval(ms); }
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

// The floor's wake-up: a high-resolution waitable timer for the due time, no early
// wake-up, no second thread; the UI thread's loop waits on Handle().
class FloorAlarm final : public Alarm {
public:
    explicit FloorAlarm(const desktop::PerformanceClock& clock)
        : clock_(clock),
          timer_(
              CreateWaitableTimerExW(nullptr, nullptr, desktop::kCreateWaitableTimerHighResolution, TIMER_ALL_ACCESS))
    {
    }
    void ArmAt(int64_t dueMicroseconds) override { desktop::SetTimerAt(timer_.get(), dueMicroseconds, clock_); }
    void Cancel() override { CancelWaitableTimer(timer_.get()); }
    HANDLE Handle() const { return timer_.get(); }
    bool HighResolution() const { return static_cast<bool>(timer_); }

private:
    const desktop::PerformanceClock& clock_;
    desktop::ScopedHandle timer_;
};

// Each key is up before PressKey returns: the target is never busy with one.
class PlainSendSink final : public KeySink {
public:
    explicit PlainSendSink(HWND target) : target_(target) {}
    void FollowUpOutstanding() override {}
    bool TargetBusy() const override { return false; }
    std::optional<Refusal> PressKey(uint8_t code) override
    {
        SendMessageA(target_, WM_KEYDOWN, code, 0);
        SendMessageA(target_, WM_KEYUP, code, 0);
        return std::nullopt;
    }
    void ReleaseKey() override {}

private:
    HWND target_;
};

// What the bench window's procedure serves: WM_TIMER for the re-armed timer.
struct BenchWindow {
    Run run;
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* bench = reinterpret_cast<BenchWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (bench && message == WM_TIMER) {
        bench->run.Step();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

struct Setup {
    HWND window;
    HWND target;
    const FixedFields& fields;
    const desktop::PerformanceClock& clock;
    BenchWindow& bench;
};

// Starts the cycle, runs `loop` until the run is over and stops the cycle.
template <typename Loop>
void RunCycle(const Setup& setup, KeyCycle& cycle, Loop loop)
{
    Run& run = setup.bench.run;
    run.cycle = &cycle;
    // A thread the sender just started is still being set up by Wine (a few ms of
    // CPU): let that pass before the run's CPU is counted.
    Sleep(kSettleMs);
    const testing::CpuReading atStart = run.ids->Read();
    const int64_t start = setup.clock.NowMicroseconds();
    run.endsAt = start + run.seconds * 1'000'000;
    std::printf("start %lld\n", static_cast<long long>(start));
    cycle.Toggle(setup.fields.text, setup.fields.click, setup.fields.skip);
    loop();
    cycle.Toggle(setup.fields.text, setup.fields.click, setup.fields.skip);
    std::printf("steps %d\n", run.steps);
    testing::PrintCpuBetween(atStart, run.atEnd);
}

void PrintTimerKind(bool highResolution)
{
    std::printf("timer %s\n", highResolution ? "high-resolution" : "standard");
}

// The floor: the timer wakes the UI thread's own loop directly.
bool RunFloor(const Setup& setup)
{
    FloorAlarm alarm(setup.clock);
    if (!alarm.HighResolution()) {
        std::fputs("cycle_bench: this system has no high-resolution waitable timer\n", stderr);
        return false;
    }
    SteadyTimer steady(setup.clock, alarm, [&] { setup.bench.run.Step(); });
    PlainSendSink keys(setup.target);
    KeyCycle cycle(steady, keys);
    RunCycle(setup, cycle, [&] {
        const HANDLE timer = alarm.Handle();
        for (;;) {
            const DWORD woke = MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            if (woke == WAIT_OBJECT_0) {
                steady.OnAlarm();
                continue;
            }
            if (!testing::DispatchWaitingMessages())
                return;
        }
    });
    PrintTimerKind(true);
    return true;
}

bool RunReArmed(const Setup& setup)
{
    ReArmedTimer timer(setup.window);
    PlainSendSink keys(setup.target);
    KeyCycle cycle(timer, keys);
    RunCycle(setup, cycle, [] {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    });
    PrintTimerKind(false);
    return true;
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
        std::fputs("usage: cycle_bench floor|floor-window|rearmed SEQUENCE CLICK_MS SKIP_MS SECONDS [TITLE]\n", stderr);
        return 2;
    }
    const std::map<std::wstring, bool (*)(const Setup&)> senders = {
        {L"floor", &RunFloor}, {L"floor-window", &RunFloor}, {L"rearmed", &RunReArmed}};
    const auto sender = senders.find(argv[1]);
    FixedFields fields;
    fields.text = desktop::ToAnsiCodePage(argv[2]);
    fields.click = _wtoi(argv[3]);
    fields.skip = _wtoi(argv[4]);
    const std::wstring title = argc > 6 ? argv[6] : L"World of Warcraft";
    testing::LinuxIds ids;
    if (sender == senders.end()) {
        std::fputs("cycle_bench: unknown sender\n", stderr);
        return 2;
    }
    if (!testing::ReadLinuxIds(ids)) {
        std::fputs("cycle_bench: expected the Linux process ids of this program and the wineserver on stdin\n", stderr);
        return 2;
    }

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"KeyloomCycleBench";
    RegisterClassW(&windowClass);
    const HWND window =
        std::wstring_view(argv[1]) == L"floor-window"
            ? CreateWindowExW(0, windowClass.lpszClassName, L"cycle_bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 0,
                              300, 200, nullptr, nullptr, instance, nullptr)
            : CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                              nullptr);
    const HWND target = FindTarget(title);
    if (!window || !target) {
        std::fputs("cycle_bench: no window or no target\n", stderr);
        return 3;
    }

    const desktop::PerformanceClock clock;
    BenchWindow bench;
    bench.run.clock = &clock;
    bench.run.ids = &ids;
    bench.run.seconds = _wtoi(argv[5]);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&bench));
    const bool ran = sender->second({window, target, fields, clock, bench});
    PostMessageW(target, WM_CLOSE, 0, 0);  // the stand-in writes its record and ends
    DestroyWindow(window);
    LocalFree(static_cast<HLOCAL>(argv));  // the whole array, strings and all
    return ran ? 0 : 4;
}
