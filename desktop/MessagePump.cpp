#include "MessagePump.h"

namespace keyloom::desktop {

namespace {

void Dispatch(const MSG& message)
{
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

}  // namespace

bool DispatchWaitingMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            return false;
        Dispatch(message);
    }
    return true;
}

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

void PumpMessages(DWORD milliseconds)
{
    TakeMessagesUntil(nullptr, milliseconds, [](const MSG& message) {
        Dispatch(message);
        return false;
    });
}

}  // namespace keyloom::desktop
