#include "KeyThread.h"

#include <atomic>
#include <system_error>
#include <utility>

#include "ExceptionBarrier.h"
#include "ExecutionSpeed.h"
#include "KeyWorker.h"
#include "Mailbox.h"
#include "PerformanceClock.h"
#include "TickAlarm.h"
#include "WindowMessages.h"

namespace keyloom::desktop {

namespace {

// While a notice could not be posted (the window's queue full), the thread tries
// again this often.
constexpr DWORD kNoticeRetryMs = 50;

[[noreturn]] void ThrowLastError(const char* what)
{
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

// Waits until `handle` is signalled or `milliseconds` pass, dispatching this thread's
// messages meanwhile; a WM_QUIT taken is posted again afterwards.
bool WaitTakingMessages(HANDLE handle, DWORD milliseconds)
{
    const ULONGLONG end = GetTickCount64() + milliseconds;
    bool quit = false;
    WPARAM exitCode = 0;
    bool signalled = false;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        const DWORD woke =
            MsgWaitForMultipleObjectsEx(1, &handle, static_cast<DWORD>(end - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke != WAIT_OBJECT_0 + 1) {
            signalled = woke == WAIT_OBJECT_0;
            break;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = true;
                exitCode = message.wParam;
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    if (quit)
        PostQuitMessage(static_cast<int>(exitCode));
    return signalled;
}

}  // namespace

// What the key thread owns; shared with the KeyThread object, so that a thread that
// outlives it keeps all it uses.
struct KeyThread::State final : private CycleEvents {
    State(HWND window, UINT noticeMessage);

    void Run();
    void TakeReports();
    // Runs `work`; a failure stops the cycle (KeyCycle does) and is told to the window.
    template <typename Work>
    void Guarded(Work work) noexcept;
    void TellFailure() noexcept;
    void Tell(CycleNotice notice);
    bool WakeWindow() const;

    void CycleStarted() override;
    void CycleStopped() override;
    void KeysRefused(Refusal refusal) override;

    static void CALLBACK OnHandled(HWND, UINT, ULONG_PTR ticket, LRESULT) noexcept;
    // The key thread's state, for the game's reports, which the system hands to a
    // plain function on the thread that sent the message.
    static thread_local State* reportsTo;

    HWND window;
    UINT noticeMessage;
    PerformanceClock clock;
    TickAlarm alarm{clock};
    WindowMessages windows{&State::OnHandled};
    ScopedHandle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // auto-reset: requests wait
    KeyWorker worker{clock, alarm, windows, *this, [this] { return SetEvent(wake.get()) != FALSE; }};
    Mailbox<CycleNotice> notices{[this] { return WakeWindow(); }};
    ExecutionSpeed executionSpeed;
    // The one value outside the mailboxes: a status the key thread writes and the
    // window's thread only reads (CycleRunning), with nothing that depends on it.
    std::atomic<bool> running{false};
    bool noticeOwed = false;  // told, and the window not woken for it yet
};

thread_local KeyThread::State* KeyThread::State::reportsTo = nullptr;

KeyThread::State::State(HWND window, UINT noticeMessage) : window(window), noticeMessage(noticeMessage)
{
    if (!wake)
        ThrowLastError("CreateEvent");
}

// Each round takes, in this order, the game's reports (so a tick never passes over a
// key the game has handled), the window's requests (so a tick after F1 finds the cycle
// stopped) and then the tick the timer may have signalled.
void KeyThread::State::Run()
{
    reportsTo = this;
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue the reports come to
    const HANDLE handles[] = {wake.get(), alarm.WaitHandle()};
    bool carryOn = true;
    while (carryOn) {
        // Wakes for sent messages and posts: the game's reports come as either,
        // depending on the system.
        const DWORD woke = MsgWaitForMultipleObjectsEx(2, handles, noticeOwed ? kNoticeRetryMs : INFINITE,
                                                       QS_SENDMESSAGE | QS_ALLPOSTMESSAGE, 0);
        TakeReports();
        Guarded([&] { carryOn = worker.TakeRequests([this] { TellFailure(); }); });
        if (woke == WAIT_OBJECT_0 + 1 && alarm.TakeSignal())
            Guarded([&] { worker.OnAlarm(); });
        if (noticeOwed)
            noticeOwed = !WakeWindow() && IsWindow(window);
        // Cannot fail with valid handles; should it, end rather than spin.
        if (woke == WAIT_FAILED) {
            Guarded([&] { worker.End(); });
            break;
        }
    }
    reportsTo = nullptr;
}

// The reports run inside PeekMessage (OnHandled); the thread has no window, so any
// posted message is a stray.
void KeyThread::State::TakeReports()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

template <typename Work>
void KeyThread::State::Guarded(Work work) noexcept
{
    try {
        work();
    } catch (...) {
        TellFailure();
    }
}

// Silent by design when even the notice cannot be queued (memory ran out): the cycle
// has stopped all the same.
void KeyThread::State::TellFailure() noexcept
{
    try {
        Tell({CycleNotice::Kind::TickFailed, Refusal::Other, CurrentExceptionText()});
    } catch (...) {
    }
}

void KeyThread::State::Tell(CycleNotice notice)
{
    if (!notices.Put(std::move(notice)))
        noticeOwed = IsWindow(window) != FALSE;
}

bool KeyThread::State::WakeWindow() const
{
    return PostMessageW(window, noticeMessage, 0, 0) != FALSE;
}

// Silent by design when refused: the keys then come as the system schedules them.
void KeyThread::State::CycleStarted()
{
    running = true;
    executionSpeed.KeepFull(true);
    SetThreadPriority(GetCurrentThread(), kRunningPriority);
}

void KeyThread::State::CycleStopped()
{
    running = false;
    executionSpeed.KeepFull(false);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

void KeyThread::State::KeysRefused(Refusal refusal)
{
    Tell({CycleNotice::Kind::KeysRefused, refusal, {}});
}

// A report the system hands on after the thread's loop has ended finds no one.
void CALLBACK KeyThread::State::OnHandled(HWND, UINT, ULONG_PTR ticket, LRESULT) noexcept
{
    if (State* state = reportsTo)
        state->Guarded([&] { state->worker.OnHandled(static_cast<uint32_t>(ticket)); });
}

KeyThread::KeyThread(HWND window, UINT noticeMessage) : state_(std::make_shared<State>(window, noticeMessage))
{
    auto* shared = new std::shared_ptr<State>(state_);
    thread_ = ScopedHandle(CreateThread(nullptr, 0, &KeyThread::Main, shared, 0, nullptr));
    if (!thread_) {
        delete shared;
        ThrowLastError("CreateThread");
    }
}

DWORD WINAPI KeyThread::Main(void* shared) noexcept
{
    const std::shared_ptr<State> state = std::move(*static_cast<std::shared_ptr<State>*>(shared));
    delete static_cast<std::shared_ptr<State>*>(shared);
    state->Run();
    return 0;
}

void KeyThread::Post(CycleRequest request)
{
    state_->worker.Post(std::move(request));
}

std::vector<CycleNotice> KeyThread::TakeNotices()
{
    return state_->notices.TakeAll();
}

bool KeyThread::CycleRunning() const
{
    return state_->running;
}

void KeyThread::End() noexcept
{
    if (!thread_)
        return;
    try {
        Post(CycleRequest::End());
        WaitTakingMessages(thread_.get(), kEndBoundMs);
    } catch (...) {
        // Memory ran out for the request: the thread ends with the process.
    }
    thread_ = ScopedHandle();
}

}  // namespace keyloom::desktop
