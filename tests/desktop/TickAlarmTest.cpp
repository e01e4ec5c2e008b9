#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "RealInput.h"
#include "SteadyTimer.h"
#include "TickAlarm.h"

namespace keyloom::testing {
namespace {

using desktop::PerformanceClock;
using desktop::PostingAlarm;

constexpr UINT kTickMessage = WM_APP + 1;

// A message-only window whose ticks come from a SteadyTimer woken by a PostingAlarm.
class TickWindow : public ::testing::Test {
protected:
    TickWindow()
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &TickWindow::WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"KeyloomTickWindowTest";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
        alarm_ = std::make_unique<PostingAlarm>(window_, kTickMessage, clock_);
        timer_ = std::make_unique<SteadyTimer>(clock_, *alarm_);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(timer_.get()));
        timer_->OnTick([this] { OnTick(); });
    }

    ~TickWindow() override
    {
        timer_->SetEnabled(false);
        alarm_.reset();
        DestroyWindow(window_);
    }

    virtual void OnTick() { tickThreads_.push_back(GetCurrentThreadId()); }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kTickMessage) {
            if (auto* timer = reinterpret_cast<SteadyTimer*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
                timer->OnAlarm();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    PerformanceClock clock_;
    HWND window_ = nullptr;
    std::unique_ptr<PostingAlarm> alarm_;
    std::unique_ptr<SteadyTimer> timer_;
    std::vector<DWORD> tickThreads_;
};

TEST_F(TickWindow, TicksRunOnTheWindowsThreadAndStopWhenDisabled)
{
    timer_->SetInterval(10);
    timer_->SetEnabled(true);
    PumpMessages(300);
    timer_->SetEnabled(false);
    const size_t ticks = tickThreads_.size();
    EXPECT_GE(ticks, 5u);
    for (DWORD thread : tickThreads_)
        EXPECT_EQ(thread, GetCurrentThreadId());

    PumpMessages(200);
    EXPECT_EQ(tickThreads_.size(), ticks) << "a disabled timer ticked";
}

TEST_F(TickWindow, NothingTicksBeforeItIsEnabled)
{
    timer_->SetInterval(10);
    PumpMessages(100);
    EXPECT_TRUE(tickThreads_.empty());
}

// A message box runs its own modal loop; the cycle must go on meanwhile.
class TickWindowUnderMessageBox : public TickWindow {
protected:
    static constexpr size_t kTicksBeforeClosing = 5;

    void OnTick() override
    {
        TickWindow::OnTick();
        if (tickThreads_.size() == kTicksBeforeClosing)
            EnumThreadWindows(GetCurrentThreadId(), &CloseDialog, 0);
    }

    static BOOL CALLBACK CloseDialog(HWND window, LPARAM)
    {
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (std::wstring_view(className) == L"#32770")
            PostMessageW(window, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
};

TEST_F(TickWindowUnderMessageBox, TicksKeepComingWhileAModalLoopRuns)
{
    timer_->SetInterval(20);
    timer_->SetEnabled(true);
    // Should the ticks stop, a timeout closes the box so the test fails instead of hanging.
    using MessageBoxTimeoutW_t = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT, WORD, DWORD);
    auto messageBoxTimeout = reinterpret_cast<MessageBoxTimeoutW_t>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "MessageBoxTimeoutW")));
    ASSERT_NE(messageBoxTimeout, nullptr);
    messageBoxTimeout(nullptr, L"ticking", L"Keyloom test", MB_OK, 0, 10'000);
    EXPECT_GE(tickThreads_.size(), kTicksBeforeClosing);
}

}  // namespace
}  // namespace keyloom::testing
