#include "RecordingWindow.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "Pumps.h"
#include "Now.h"
#include "PerformanceClock.h"
#include "WaitableTimer.h"

namespace keyloom::testing {

namespace {
constexpr wchar_t kClassName[] = L"KeyloomRecordingWindow";
constexpr UINT kFlushMessage = WM_APP + 7;

// The clock Now() reads, for a timer's due time.
const desktop::PerformanceClock kCounter;

// Waits without reading a message. The wait is one for messages that no message
// ends (wake mask 0), as a game's frame limiter may wait: Wine counts only a thread
// that waits for messages as idle, and WaitForInputIdle waits for that.
void WaitUntil(HANDLE timer, int64_t atUs)
{
    if (timer && desktop::SetTimerAt(timer, atUs, kCounter))
        MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, 0, 0);
    else if (const int64_t waitUs = atUs - Now(); waitUs > 0)
        Sleep(static_cast<DWORD>((waitUs + 999) / 1000));
}
}  // namespace

RecordingWindow::RecordingWindow(std::wstring title, GameBehaviour behaviour)
    : title_(std::move(title)), behaviour_(behaviour), ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    thread_ = desktop::ScopedHandle(CreateThread(nullptr, 0, &RecordingWindow::Run, this, 0, nullptr));
    if (!thread_)
        throw std::runtime_error("CreateThread failed");
    WaitForSingleObject(ready_.get(), INFINITE);
    if (!window_)
        throw std::runtime_error("the recording window could not be created");
}

RecordingWindow::~RecordingWindow()
{
    if (IsWindow(window_))
        PostMessageW(window_, WM_CLOSE, 0, 0);
    WaitForSingleObject(thread_.get(), INFINITE);
}

std::vector<KeyMessage> RecordingWindow::Messages(size_t first) const
{
    AcquireSRWLockShared(&lock_);
    std::vector<KeyMessage> copy(messages_.begin() + static_cast<ptrdiff_t>(std::min(first, messages_.size())),
                                 messages_.end());
    ReleaseSRWLockShared(&lock_);
    return copy;
}

void RecordingWindow::Flush() const
{
    SendMessageW(window_, kFlushMessage, 0, 0);
}

bool RecordingWindow::WaitUntilClosed(DWORD milliseconds) const
{
    return WaitForSingleObject(thread_.get(), milliseconds) == WAIT_OBJECT_0;
}

void RecordingWindow::Record(UINT message, WPARAM wParam, LPARAM lParam)
{
    const int64_t at = Now();
    const DWORD delivery = InSendMessageEx(nullptr);
    AcquireSRWLockExclusive(&lock_);
    messages_.push_back({message, wParam, lParam, at, delivery, frameUs_, previousFrameUs_});
    ReleaseSRWLockExclusive(&lock_);
}

DWORD WINAPI RecordingWindow::Run(void* self)
{
    auto& owner = *static_cast<RecordingWindow*>(self);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &RecordingWindow::WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&windowClass);  // fails harmlessly when another instance registered it
    owner.window_ = CreateWindowExW(0, kClassName, owner.title_.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 320, 200, nullptr,
                                    nullptr, windowClass.hInstance, &owner);
    // Shown without taking the keyboard focus from a test typing elsewhere.
    if (owner.window_)
        ShowWindow(owner.window_, SW_SHOWNOACTIVATE);
    SetEvent(owner.ready_.get());
    if (!owner.window_)
        return 1;
    if (owner.behaviour_.frameMs)
        owner.ReadMessagesOncePerFrame();
    else
        owner.ReadMessagesAsTheyCome();
    return 0;
}

void RecordingWindow::ReadMessagesAsTheyCome()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// PeekMessage hands sent messages to the window procedure too. Between frames the
// thread reads no message, as a game renders.
void RecordingWindow::ReadMessagesOncePerFrame()
{
    const desktop::ScopedHandle timer(
        CreateWaitableTimerExW(nullptr, nullptr, desktop::kCreateWaitableTimerHighResolution, TIMER_ALL_ACCESS));
    const int64_t frameUs = int64_t{behaviour_.frameMs} * 1000;
    // Frames begin at whole multiples of the frame on the performance counter, so
    // that another program can press a key at a chosen moment of the frame.
    int64_t nextUs = (Now() / frameUs + 1) * frameUs;
    WaitUntil(timer.get(), nextUs);
    for (;;) {
        frameUs_ = Now();
        if (!DispatchWaitingMessages())
            return;
        previousFrameUs_ = frameUs_;
        // A frame that overran starts the next at once, as a game's frame limiter does.
        nextUs = std::max(nextUs + frameUs, Now());
        WaitUntil(timer.get(), nextUs);
    }
}

void RecordingWindow::HoldUpInKeyDown()
{
    ++keyDowns_;
    if (behaviour_.hangInFirstKeyDownMs && !std::exchange(hung_, true))
        Sleep(behaviour_.hangInFirstKeyDownMs);
    if (behaviour_.stallAndReadInThirdKeyDownMs && keyDowns_ == 3) {
        Sleep(behaviour_.stallAndReadInThirdKeyDownMs);
        MSG waiting;
        PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE);
    }
}

LRESULT CALLBACK RecordingWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* owner = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (owner && message >= WM_KEYFIRST && message <= WM_KEYLAST) {
        owner->Record(message, wParam, lParam);
        if (message == WM_KEYDOWN)
            owner->HoldUpInKeyDown();
        return 0;
    }
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace keyloom::testing
