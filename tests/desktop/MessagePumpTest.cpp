#include <gtest/gtest.h>

#include <windows.h>

#include "MessagePump.h"
#include "ScopedHandle.h"

namespace keyloom::testing {
namespace {

using desktop::ScopedHandle;
using desktop::WaitTakingMessages;

// A thread message the wait must dispatch rather than leave queued or drop.
constexpr UINT kStray = WM_APP + 1;

class WaitTakingMessagesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        MSG left;
        while (PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    ScopedHandle event_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// A WM_QUIT taken while the key thread is waited for belongs to the window's loop:
// swallowed, the program would never end.
TEST_F(WaitTakingMessagesTest, PostsAWmQuitItTookAgainWithItsExitCode)
{
    ASSERT_TRUE(event_);
    PostThreadMessageW(GetCurrentThreadId(), kStray, 0, 0);
    PostQuitMessage(7);
    EXPECT_FALSE(WaitTakingMessages(event_.get(), 50));
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT)) << "the stray before it was left queued";
    EXPECT_EQ(message.wParam, 7u);
}

TEST_F(WaitTakingMessagesTest, TellsASignalledHandleFromATimeOut)
{
    ASSERT_TRUE(event_);
    EXPECT_FALSE(WaitTakingMessages(event_.get(), 20));
    SetEvent(event_.get());
    EXPECT_TRUE(WaitTakingMessages(event_.get(), 5000));
}

}  // namespace
}  // namespace keyloom::testing
