#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "RealInput.h"
#include "SteadyTimer.h"
#include "TickAlarm.h"

namespace keyloom::testing {
namespace {

using desktop::PerformanceClock;
using desktop::TickAlarm;

constexpr UINT kTickMessage = WM_APP + 1;
constexpr UINT kRunMessage = WM_APP + 2;         // runs `run_` as a handler the loop dispatches
constexpr UINT kOpenMessageBox = WM_APP + 3;
constexpr UINT_PTR kGiveUpTimer = 1;
constexpr DWORD kGiveUpMs = 10'000;

struct Tick {
    DWORD thread;
    bool inModalLoop;
    uint32_t watchdogWakeUps;  // until this tick
};

// A top-level window on top of the others whose ticks come from a SteadyTimer woken
// by a TickAlarm, served by the program's message loop.
class TickLoop : public ::testing::Test {
protected:
    TickLoop()
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &TickLoop::WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"KeyloomTickLoopTest";
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"Keyloom tick test", WS_OVERLAPPEDWINDOW,
                                  200, 150, 320, 200, nullptr, nullptr, windowClass.hInstance, this);
        ShowWindow(window_, SW_SHOWNOACTIVATE);
        alarm_ = std::make_unique<TickAlarm>(window_, kTickMessage, clock_);
        timer_ = std::make_unique<SteadyTimer>(clock_, *alarm_);
        alarm_->OnAlarm([this] { timer_->OnAlarm(); });
        timer_->OnTick([this] {
            ticks_.push_back({GetCurrentThreadId(), inModalLoop_, alarm_->WatchdogWakeUps()});
            if (onTick_)
                onTick_();
        });
    }

    ~TickLoop() override
    {
        timer_->SetEnabled(false);
        alarm_.reset();
        DestroyWindow(window_);
    }

    // Runs the program's message loop until Stop(), giving up after `milliseconds`.
    void RunLoop(DWORD milliseconds)
    {
        SetTimer(window_, kGiveUpTimer, milliseconds, nullptr);
        desktop::RunMessageLoop(window_, *alarm_);
        KillTimer(window_, kGiveUpTimer);
    }

    static void Stop() { PostQuitMessage(0); }

    // Runs `action` as the handler of a message the loop dispatches.
    void RunInLoop(std::function<void()> action)
    {
        run_ = std::move(action);
        PostMessageW(window_, kRunMessage, 0, 0);
    }

    // A modal loop would swallow WM_QUIT: end it first, and stop once it is over.
    virtual void GiveUp()
    {
        if (inModalLoop_ && endModalLoop_) {
            endModalLoop_(window_);
            SetTimer(window_, kGiveUpTimer, 500, nullptr);
            return;
        }
        Stop();
    }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case kTickMessage:
            alarm_->OnPosted(wParam);
            return 0;
        case kRunMessage:
            run_();
            return 0;
        case kOpenMessageBox:
            inModalLoop_ = true;
            OpenMessageBox();
            inModalLoop_ = false;
            return 0;
        case WM_TIMER:
            if (wParam != kGiveUpTimer)
                break;
            KillTimer(window_, kGiveUpTimer);
            GiveUp();
            return 0;
        case WM_ENTERSIZEMOVE:
            inModalLoop_ = true;
            break;
        case WM_EXITSIZEMOVE:
            inModalLoop_ = false;
            break;
        default:
            break;
        }
        return DefWindowProcW(window_, message, wParam, lParam);
    }

    // Should the ticks stop, the box's own timeout ends it.
    void OpenMessageBox()
    {
        using MessageBoxTimeoutW_t = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT, WORD, DWORD);
        auto messageBoxTimeout = reinterpret_cast<MessageBoxTimeoutW_t>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "MessageBoxTimeoutW")));
        ASSERT_NE(messageBoxTimeout, nullptr);
        messageBoxTimeout(window_, L"ticking", L"Keyloom test", MB_OK, 0, kGiveUpMs);
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<TickLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && self->alarm_)
            return self->OnMessage(message, wParam, lParam);
        return DefWindowProcW(window, message, wParam, lParam);
    }

    PerformanceClock clock_;
    HWND window_ = nullptr;
    std::unique_ptr<TickAlarm> alarm_;
    std::unique_ptr<SteadyTimer> timer_;
    std::vector<Tick> ticks_;
    std::function<void()> onTick_;
    std::function<void()> run_;
    void (*endModalLoop_)(HWND) = nullptr;
    bool inModalLoop_ = false;
};

TEST_F(TickLoop, TheLoopTakesTheTicksOnItsOwnThreadUntilDisabled)
{
    constexpr size_t kTicks = 20;
    onTick_ = [this] {
        if (ticks_.size() == kTicks)
            Stop();
    };
    timer_->SetInterval(10);
    timer_->SetEnabled(true);
    RunLoop(kGiveUpMs);
    timer_->SetEnabled(false);
    const size_t ticks = ticks_.size();
    ASSERT_GE(ticks, kTicks);
    for (const Tick& tick : ticks_)
        EXPECT_EQ(tick.thread, GetCurrentThreadId());
    // The watchdog only stands by: just a stall of the machine lets it post a tick.
    EXPECT_LT(alarm_->WatchdogWakeUps(), ticks / 2) << "the loop's own wait did not take the ticks";

    RunLoop(200);
    EXPECT_EQ(ticks_.size(), ticks) << "a disabled timer ticked";
}

TEST_F(TickLoop, NothingTicksBeforeItIsEnabled)
{
    timer_->SetInterval(10);
    RunLoop(100);
    EXPECT_TRUE(ticks_.empty());
    EXPECT_EQ(alarm_->WatchdogWakeUps(), 0u);
}

// Modal loops that run inside a handler the main loop dispatched: the cycle must
// go on meanwhile, and afterwards the main loop takes the ticks again.
struct ModalLoop {
    const char* name;
    void (*start)(HWND window);
    void (*end)(HWND window);
};

POINT CaptionPoint(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return {(rect.left + rect.right) / 2, rect.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
}

BOOL CALLBACK CloseDialog(HWND window, LPARAM)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (std::wstring_view(className) == L"#32770")
        PostMessageW(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

const ModalLoop kModalLoops[] = {
    {"MessageBox", [](HWND window) { PostMessageW(window, kOpenMessageBox, 0, 0); },
     [](HWND) { EnumThreadWindows(GetCurrentThreadId(), &CloseDialog, 0); }},
    // Real mouse input on the caption: the system's move loop runs while the button is down.
    {"WindowDrag", [](HWND window) { HoldMouseButton(CaptionPoint(window), true); },
     [](HWND window) { HoldMouseButton(CaptionPoint(window), false); }},
};

class TickLoopAroundModalLoop : public TickLoop, public ::testing::WithParamInterface<ModalLoop> {};

TEST_P(TickLoopAroundModalLoop, TicksKeepComingInsideAndTheLoopTakesThemAgainAfter)
{
    constexpr size_t kTicksBefore = 3;
    constexpr size_t kTicksInside = 5;
    constexpr size_t kTicksAfter = 5;
    const ModalLoop& modal = GetParam();
    ASSERT_EQ(SendMessageW(window_, WM_NCHITTEST, 0, MAKELPARAM(CaptionPoint(window_).x, CaptionPoint(window_).y)),
              HTCAPTION);
    endModalLoop_ = modal.end;
    size_t inside = 0;
    size_t after = 0;
    onTick_ = [&] {
        const Tick& tick = ticks_.back();
        if (ticks_.size() == kTicksBefore)
            modal.start(window_);
        if (tick.inModalLoop && ++inside == kTicksInside)
            modal.end(window_);
        if (inside >= kTicksInside && !tick.inModalLoop && ++after == kTicksAfter)
            Stop();
    };
    timer_->SetInterval(20);
    timer_->SetEnabled(true);
    RunLoop(kGiveUpMs);
    timer_->SetEnabled(false);

    EXPECT_GE(inside, kTicksInside) << "the ticks stopped while the modal loop ran";
    ASSERT_EQ(after, kTicksAfter);
    // Only a stall of the machine lets the watchdog go off between these.
    const uint32_t wakeUpsAfter = ticks_.back().watchdogWakeUps - ticks_[ticks_.size() - kTicksAfter].watchdogWakeUps;
    EXPECT_LE(wakeUpsAfter, 1u) << "the main loop did not take the ticks back";
}

INSTANTIATE_TEST_SUITE_P(, TickLoopAroundModalLoop, ::testing::ValuesIn(kModalLoops),
                         [](const auto& info) { return std::string(info.param.name); });

// The main loop is held up past a wake-up time, so both its own wait and the
// watchdog's post are ready for the same arming: the alarm goes off once at most,
// whichever the loop takes first.
enum class TakenFirst { Wait, Post, Neither };

struct HeldUpLoop {
    const char* name;
    TakenFirst first;   // taken inside the hold-up, before the loop waits again
    bool cancelInside;
    bool reArmOnAlarm;  // as SteadyTimer does for the next tick
    int alarms;
};

const HeldUpLoop kHeldUpLoops[] = {
    {"TheLoopsWaitFirst", TakenFirst::Wait, false, false, 1},
    {"TheLoopsWaitFirstThenReArmed", TakenFirst::Wait, false, true, 1},
    {"ThePostFirst", TakenFirst::Post, false, false, 1},
    {"ThePostFirstThenReArmed", TakenFirst::Post, false, true, 1},
    {"CancelledMeanwhile", TakenFirst::Neither, true, false, 0},
};

class TickLoopHeldUp : public TickLoop, public ::testing::WithParamInterface<HeldUpLoop> {};

TEST_P(TickLoopHeldUp, TheAlarmGoesOffOnceAtMost)
{
    constexpr int64_t kWakeInMicroseconds = 20'000;
    constexpr DWORD kHeldUpMs = 60;  // past the wake-up and the watchdog's grace
    static_assert(kHeldUpMs * 1000 >= 2 * (kWakeInMicroseconds + TickAlarm::kWatchdogGraceMicroseconds));
    const HeldUpLoop& held = GetParam();
    int alarms = 0;
    alarm_->OnAlarm([&] {
        ++alarms;
        if (held.reArmOnAlarm)
            alarm_->ArmAt(clock_.NowMicroseconds() + 1'000'000);  // after the test
    });
    alarm_->ArmAt(clock_.NowMicroseconds() + kWakeInMicroseconds);
    bool takenFirst = held.first == TakenFirst::Neither;
    RunInLoop([&] {
        Sleep(kHeldUpMs);
        MSG post;
        if (held.first == TakenFirst::Wait && WaitForSingleObject(alarm_->WaitHandle(), 0) == WAIT_OBJECT_0) {
            takenFirst = true;
            alarm_->OnWaitSignalled();
        }
        if (held.first == TakenFirst::Post && PeekMessageW(&post, window_, kTickMessage, kTickMessage, PM_REMOVE)) {
            takenFirst = true;
            DispatchMessageW(&post);
        }
        if (held.cancelInside)
            alarm_->Cancel();
    });
    RunLoop(200);
    EXPECT_TRUE(takenFirst) << "the timer or the post was not ready after the hold-up";
    EXPECT_GE(alarm_->WatchdogWakeUps(), 1u) << "the watchdog did not post: both ways were not ready";
    EXPECT_EQ(alarms, held.alarms);
}

INSTANTIATE_TEST_SUITE_P(, TickLoopHeldUp, ::testing::ValuesIn(kHeldUpLoops),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keyloom::testing
