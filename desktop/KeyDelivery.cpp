#include "KeyDelivery.h"

namespace keyloom::desktop {

bool WindowMessages::SendKey(bool down, uint8_t code)
{
    return SendWithin(down ? WM_KEYDOWN : WM_KEYUP, code, kReplyTimeoutMs);
}

// A vanished target gets nothing: a post to no window would land in our own queue.
// Otherwise silent by design: with no target the cycle runs on and delivers nothing.
void WindowMessages::PostKeyUp(uint8_t code)
{
    if (target_ && IsWindow(target_))
        PostMessageA(target_, WM_KEYUP, code, 0);
}

// WM_NULL does nothing to the target. SMTO_ABORTIFHUNG answers at once for a window
// the system counts as hung (about 5 s without reading its messages).
bool WindowMessages::Answers()
{
    return SendWithin(WM_NULL, 0, kAnswerTimeoutMs);
}

bool WindowMessages::SendWithin(UINT message, WPARAM wParam, UINT timeoutMs) const
{
    DWORD_PTR reply = 0;
    return SendMessageTimeoutA(target_, message, wParam, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, timeoutMs, &reply) != 0;
}

void WindowKeySink::SetTargetWindow(HWND window)
{
    messages_.SetTarget(window);
    presser_.TargetChanged();
}

}  // namespace keyloom::desktop
