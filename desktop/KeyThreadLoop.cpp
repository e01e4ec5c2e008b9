#include "KeyThreadLoop.h"

#include <system_error>
#include <utility>

#include "ExceptionBarrier.h"

namespace keyloom::desktop {

namespace {

// While a notice could not be posted (the window's queue full), the thread tries
// again this often.
constexpr DWORD kNoticeRetryMs = 50;

std::shared_ptr<const ScopedHandle> MadeWakeEvent()
{
    auto wake = std::make_shared<const ScopedHandle>(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!*wake)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateEvent");
    return wake;
}

bool WakeWindow(HWND window, UINT noticeMessage)
{
    return PostMessageW(window, noticeMessage, 0, 0) != FALSE;
}

}  // namespace

thread_local KeyThreadLoop* KeyThreadLoop::reportsTo = nullptr;

KeyThreadLoop::KeyThreadLoop(HWND window, UINT noticeMessage)
    : window_(window),
      noticeMessage_(noticeMessage),
      wake_(MadeWakeEvent()),
      handOff_(std::make_shared<KeyHandOff>([wake = wake_] { return SetEvent(wake->get()) != FALSE; },
                                            [window, noticeMessage] { return WakeWindow(window, noticeMessage); }))
{
}

// Each round takes, in this order, the game's reports (so a tick never passes over a
// key the game has handled), the window's requests (so a tick after F1 finds the cycle
// stopped) and then the tick the timer may have signalled.
void KeyThreadLoop::Run()
{
    reportsTo = this;
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue the reports come to
    const HANDLE handles[] = {wake_->get(), alarm_.WaitHandle()};
    bool carryOn = true;
    while (carryOn) {
        // Wakes for sent messages and posts: the game's reports come as either,
        // depending on the system.
        const DWORD woke = MsgWaitForMultipleObjectsEx(2, handles, noticeOwed_ ? kNoticeRetryMs : INFINITE,
                                                       QS_SENDMESSAGE | QS_ALLPOSTMESSAGE, 0);
        TakeReports();
        NoticeOnFailure([&] { carryOn = worker_.Apply(handOff_->TakeRequests(), [this] { TellFailure(); }); });
        if (woke == WAIT_OBJECT_0 + 1 && alarm_.TakeSignal())
            NoticeOnFailure([&] { worker_.OnAlarm(); });
        if (noticeOwed_)
            noticeOwed_ = !WakeWindow(window_, noticeMessage_) && IsWindow(window_);
        // Cannot fail with valid handles; should it, end rather than spin.
        if (woke == WAIT_FAILED) {
            NoticeOnFailure([&] { worker_.End(); });
            break;
        }
    }
    reportsTo = nullptr;
}

// The reports run inside PeekMessage (OnHandled); the thread has no window, so any
// posted message is a stray.
void KeyThreadLoop::TakeReports()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

template <typename Work>
void KeyThreadLoop::NoticeOnFailure(Work work) noexcept
{
    try {
        work();
    } catch (...) {
        TellFailure();
    }
}

// Silent by design when even the notice cannot be queued (memory ran out): the cycle
// has stopped all the same.
void KeyThreadLoop::TellFailure() noexcept
{
    try {
        Tell({CycleNotice::Kind::TickFailed, Refusal::Other, CurrentExceptionText()});
    } catch (...) {  // NOLINT(bugprone-empty-catch): the notice is lost; the cycle has stopped all the same
    }
}

void KeyThreadLoop::Tell(CycleNotice notice)
{
    if (!handOff_->Tell(std::move(notice)))
        noticeOwed_ = IsWindow(window_) != FALSE;
}

// Silent by design when refused: the keys then come as the system schedules them.
// The running flag changes last, so that whoever reads it sees the thread's priority
// and throttling already matching it.
void KeyThreadLoop::CycleStarted()
{
    executionSpeed_.KeepFull(true);
    SetThreadPriority(GetCurrentThread(), kRunningPriority);
    handOff_->SetRunning(true);
}

void KeyThreadLoop::CycleStopped()
{
    executionSpeed_.KeepFull(false);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    handOff_->SetRunning(false);
}

void KeyThreadLoop::KeysRefused(Refusal refusal)
{
    Tell({CycleNotice::Kind::KeysRefused, refusal, {}});
}

// A report the system hands on after the thread's loop has ended finds no one.
void CALLBACK KeyThreadLoop::OnHandled(HWND, UINT, ULONG_PTR ticket, LRESULT) noexcept
{
    if (KeyThreadLoop* loop = reportsTo)
        loop->NoticeOnFailure([&] { loop->worker_.OnHandled(static_cast<uint32_t>(ticket)); });
}

}  // namespace keyloom::desktop
