#include "KeyThread.h"

#include <system_error>

#include "KeyThreadLoop.h"

namespace keyloom::desktop {

namespace {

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

KeyThread::KeyThread(HWND window, UINT noticeMessage)
{
    auto* loop = new KeyThreadLoop(window, noticeMessage);
    handOff_ = loop->HandOff();
    thread_ = ScopedHandle(CreateThread(nullptr, 0, &KeyThread::Main, loop, 0, nullptr));
    if (!thread_) {
        const DWORD error = GetLastError();
        delete loop;
        throw std::system_error(static_cast<int>(error), std::system_category(), "CreateThread");
    }
}

// The loop is the thread's from here on: it ends with it, on it.
DWORD WINAPI KeyThread::Main(void* loop) noexcept
{
    const std::unique_ptr<KeyThreadLoop> owned(static_cast<KeyThreadLoop*>(loop));
    owned->Run();
    return 0;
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
