#include "KeyThread.h"

#include <memory>
#include <system_error>

#include "KeyThreadLoop.h"
#include "MessagePump.h"

namespace keyloom::desktop {

KeyThread::KeyThread(HWND window, UINT noticeMessage)
{
    auto loop = std::make_unique<KeyThreadLoop>(window, noticeMessage);
    handOff_ = loop->HandOff();
    thread_ = ScopedHandle(CreateThread(nullptr, 0, &KeyThread::Main, loop.get(), 0, nullptr));
    if (!thread_)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateThread");
    loop.release();  // NOLINT(bugprone-unused-return-value): the thread owns it from here on (Main)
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
    } catch (...) {  // NOLINT(bugprone-empty-catch): memory ran out for the request; the thread ends with the process
    }
    thread_ = ScopedHandle();
}

}  // namespace keyloom::desktop
