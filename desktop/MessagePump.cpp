#include "MessagePump.h"

namespace keyloom::desktop {

namespace {

void Dispatch(const MSG& message)
{
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

}  // namespace

bool WaitTakingMessages(HANDLE handle, DWORD milliseconds)
{
    bool quit = false;
    WPARAM exitCode = 0;
    const WaitEnd end = TakeMessagesUntil(handle, milliseconds, [&](const MSG& message) {
        if (message.message == WM_QUIT) {
            quit = true;
            exitCode = message.wParam;
        } else {
            Dispatch(message);
        }
        return false;
    });
    if (quit)
        PostQuitMessage(static_cast<int>(exitCode));
    return end == WaitEnd::Signalled;
}

}  // namespace keyloom::desktop
