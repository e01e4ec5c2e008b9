#include <gtest/gtest.h>

#include <windows.h>

#include "KeyDelivery.h"
#include "RecordingWindow.h"

namespace keyloom::testing {
namespace {

using desktop::WindowKeySink;

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen)
{
    return out << "{0x" << std::hex << seen.message << ", 0x" << seen.wParam << ", 0x" << seen.lParam << std::dec << "}";
}

std::vector<Seen> Received(const RecordingWindow& target)
{
    target.Flush();
    std::vector<Seen> seen;
    for (const KeyMessage& m : target.Messages())
        seen.push_back({m.message, m.wParam, m.lParam});
    return seen;
}

int64_t ElapsedMs(ULONGLONG since) { return static_cast<int64_t>(GetTickCount64() - since); }

class PressKeyCode : public ::testing::TestWithParam<uint8_t> {};

TEST_P(PressKeyCode, SendsExactlyOneKeyDownAndKeyUpWithTheCodeAndNoFlags)
{
    RecordingWindow target;
    WindowKeySink keys;
    keys.SetTargetWindow(target.Handle());
    const uint8_t code = GetParam();
    keys.PressKey(code);
    EXPECT_EQ(Received(target), (std::vector<Seen>{{WM_KEYDOWN, code, 0}, {WM_KEYUP, code, 0}}));
}

// '1'; 'a' arrives as 0x61 (VK_NUMPAD1), not as the A key; bytes above 0x7F are widened with zeros.
INSTANTIATE_TEST_SUITE_P(Codes, PressKeyCode, ::testing::Values(uint8_t{'1'}, uint8_t{'a'}, uint8_t{'Z'}, uint8_t{0xE9}, uint8_t{0xFF}));

TEST(PressKey, WithoutALiveTargetDoesNothing)
{
    HWND gone;
    {
        RecordingWindow closed;
        gone = closed.Handle();
    }
    ASSERT_FALSE(IsWindow(gone));

    for (HWND target : {HWND{nullptr}, gone}) {
        WindowKeySink keys;
        keys.SetTargetWindow(target);
        keys.PressKey('1');
        MSG stray;
        EXPECT_FALSE(PeekMessageW(&stray, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
            << "a key-up for no window must not land in our own queue";
    }
}

// A press waits for one reply at most; 50 ms more cover the scheduling of a busy
// machine, far less than another reply's wait.
constexpr int64_t kLongestPressMs = desktop::WindowMessages::kReplyTimeoutMs + 50;

// The target hangs for 3 s inside the first key-down. Each press costs at most one
// reply's wait; once one timed out, later presses only ask whether the target answers
// again, and send nothing, so the target gets no burst of keys when it recovers, and
// the timed-out key's key-up comes by post.
TEST(PressKey, AHangingTargetCostsAtMostOneReplysWaitAndGetsOneKeyWithItsKeyUp)
{
    constexpr DWORD kHangMs = 3000;
    RecordingWindow target(L"World of Warcraft", kHangMs);
    WindowKeySink keys;
    keys.SetTargetWindow(target.Handle());

    for (uint8_t code : {uint8_t{'1'}, uint8_t{'2'}, uint8_t{'3'}}) {
        const ULONGLONG start = GetTickCount64();
        keys.PressKey(code);
        EXPECT_LE(ElapsedMs(start), kLongestPressMs) << "PressKey waited for the hung target";
    }

    Sleep(kHangMs);  // the target recovers
    EXPECT_EQ(Received(target), (std::vector<Seen>{{WM_KEYDOWN, '1', 0}, {WM_KEYUP, '1', 0}}));
    keys.PressKey('4');
    EXPECT_EQ(Received(target).back(), (Seen{WM_KEYUP, '4', 0})) << "keys come again once it answers";
}

}  // namespace
}  // namespace keyloom::testing
