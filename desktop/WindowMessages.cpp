#include "WindowMessages.h"

#include <atomic>

#include "IntegrityLevel.h"
#include "MessageCalls.h"
#include "WindowHandle.h"

namespace keyloom::desktop {

namespace {

// Tickets are never the same for two messages of the process, whichever thread
// queued them.
uint32_t NextTicket()
{
    static std::atomic<uint32_t> last{0};
    uint32_t ticket = ++last;
    while (ticket == 0)
        ticket = ++last;
    return ticket;
}

// Read before anything else can change the thread's last error.
TargetQueue::Handover Failure(HWND window)
{
    const DWORD error = GetLastError();
    if (!IsWindow(window))
        return {TargetQueue::Result::Gone};
    return {TargetQueue::Result::Refused, 0, error == ERROR_ACCESS_DENIED ? Refusal::HigherRights : Refusal::Other};
}

}  // namespace

template <typename Send>
TargetQueue::Handover WindowMessages::Queue(WindowId window, Send send)
{
    if (!window)
        return {Result::Gone};
    const uint32_t ticket = NextTicket();
    SetLastError(ERROR_SUCCESS);
    if (send(WindowOf(window), ticket))
        return {Result::Queued, ticket};
    return Failure(WindowOf(window));
}

TargetQueue::Handover WindowMessages::QueueKeyDown(WindowId window, uint8_t code)
{
    return Queue(window, [&](HWND target, uint32_t ticket) { return SendKeyDown(target, code, onHandled_, ticket); });
}

void WindowMessages::QueueKeyUp(WindowId window, uint8_t code)
{
    // Silent by design: see TargetQueue::QueueKeyUp.
    if (window)
        SendKeyUp(WindowOf(window), code);
}

TargetQueue::Handover WindowMessages::QueueProbe(WindowId window)
{
    return Queue(window, [&](HWND target, uint32_t ticket) { return SendProbe(target, onHandled_, ticket); });
}

bool WindowMessages::Exists(WindowId window) const
{
    return window && IsWindow(WindowOf(window));
}

// A token refused while its process is not: the game runs elevated under another
// account, which refuses this program's keys for the same reason as a higher level.
bool WindowMessages::RunsWithHigherRights(WindowId window) const
{
    const WindowIntegrity its = IntegrityOfWindow(WindowOf(window));
    if (its.tokenRefused)
        return true;
    const std::optional<DWORD> own = IntegrityLevelOfThisProcess();
    return own && its.level && *its.level > *own;
}

}  // namespace keyloom::desktop
