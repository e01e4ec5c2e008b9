#include "KeyDelivery.h"

#include <algorithm>
#include <vector>

namespace keyloom::desktop {

namespace {

// The sinks that may hear of a handled key. A report can come after its sink went
// away (the program showing a last message box, a test's next case): then it finds
// no one. Only the thread that sends the keys uses this, as only it gets the reports.
std::vector<WindowKeySink*>& LiveSinks()
{
    static std::vector<WindowKeySink*> sinks;
    return sinks;
}

uint32_t NextTicket()
{
    static uint32_t last = 0;
    if (++last == 0)
        ++last;
    return last;
}

// Why a send failed: at once for a window that is gone, and, on Windows, with
// ERROR_ACCESS_DENIED when the target runs with higher rights (user interface
// privilege isolation; Wine has none).
TargetQueue::Result Failure()
{
    return GetLastError() == ERROR_ACCESS_DENIED ? TargetQueue::Result::Refused : TargetQueue::Result::Gone;
}

}  // namespace

TargetQueue::Handover WindowMessages::QueueKeyDown(uint8_t code)
{
    if (!target_)
        return {Result::Gone};
    const uint32_t ticket = NextTicket();
    SetLastError(ERROR_SUCCESS);
    if (SendKeyDown(target_, code, onHandled_, ticket))
        return {Result::Queued, ticket};
    return {Failure()};
}

TargetQueue::Result WindowMessages::QueueKeyUp(uint8_t code)
{
    if (!target_)
        return Result::Gone;
    SetLastError(ERROR_SUCCESS);
    return SendKeyUp(target_, code) ? Result::Queued : Failure();
}

bool WindowMessages::Exists() const
{
    return target_ && IsWindow(target_);
}

WindowKeySink::WindowKeySink()
{
    LiveSinks().push_back(this);
}

WindowKeySink::~WindowKeySink()
{
    presser_.ReleaseKey();
    std::erase(LiveSinks(), this);
}

void WindowKeySink::SetTargetWindow(HWND window)
{
    presser_.ReleaseKey();
    messages_.SetTarget(window);
}

// Called by this thread's message loop. Tickets are never the same for two
// messages, so only the sink that is waiting for this one takes it. Handing the
// key-up on throws nothing: no barrier is needed here.
void CALLBACK WindowKeySink::OnKeyHandled(HWND, UINT, ULONG_PTR ticket, LRESULT) noexcept
{
    const std::vector<WindowKeySink*>& sinks = LiveSinks();
    for (size_t i = 0; i < sinks.size(); ++i)
        sinks[i]->presser_.OnHandled(static_cast<uint32_t>(ticket));
}

}  // namespace keyloom::desktop
