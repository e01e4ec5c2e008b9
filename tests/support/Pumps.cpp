#include "Pumps.h"

#include "MessagePump.h"

namespace keyloom::testing {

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

void PumpMessages(DWORD milliseconds)
{
    desktop::TakeMessagesUntil(nullptr, milliseconds, [](const MSG& message) {
        Dispatch(message);
        return false;
    });
}

}  // namespace keyloom::testing
