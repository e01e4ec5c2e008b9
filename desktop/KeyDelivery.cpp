#include "KeyDelivery.h"

namespace keyloom::desktop {

void WindowKeySink::PressKey(uint8_t code)
{
    const WPARAM key = code;
    if (SendWithinTimeout(WM_KEYDOWN, key) && SendWithinTimeout(WM_KEYUP, key))
        return;
    // The target did not answer in time, or is gone. Wine discards a sent message
    // that timed out before the target read it, while Windows may still deliver it;
    // a posted key-up always arrives, after any key-down still pending. A second
    // key-up is harmless, a missing one leaves the key held in the game.
    // A vanished target gets nothing: a post to no window would land in our own queue.
    if (target_ && IsWindow(target_))
        PostMessageA(target_, WM_KEYUP, key, 0);
    // Otherwise silent by design: with no target the cycle runs on and delivers nothing.
}

bool WindowKeySink::SendWithinTimeout(UINT message, WPARAM key) const
{
    DWORD_PTR reply = 0;
    return SendMessageTimeoutA(target_, message, key, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, kReplyTimeoutMs, &reply) != 0;
}

}  // namespace keyloom::desktop
