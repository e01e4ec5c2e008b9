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

TEST(PressKey, AHangingTargetCostsAtMostTheTimeoutAndNeverKeepsAKeyHeld)
{
    constexpr DWORD kHangMs = 3000;
    RecordingWindow target(L"World of Warcraft", kHangMs);
    WindowKeySink keys;
    keys.SetTargetWindow(target.Handle());

    for (uint8_t code : {uint8_t{'1'}, uint8_t{'2'}, uint8_t{'3'}}) {
        const ULONGLONG start = GetTickCount64();
        keys.PressKey(code);
        EXPECT_LT(ElapsedMs(start), static_cast<int64_t>(kHangMs) / 2) << "PressKey waited for the hung target";
    }

    Sleep(kHangMs);  // the target recovers
    const std::vector<Seen> seen = Received(target);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), (Seen{WM_KEYDOWN, '1', 0}));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].lParam, 0);
        if (seen[i].message != WM_KEYDOWN)
            continue;
        bool released = false;
        for (size_t j = i + 1; j < seen.size() && !released; ++j)
            released = seen[j] == Seen{WM_KEYUP, seen[i].wParam, 0};
        EXPECT_TRUE(released) << "key 0x" << std::hex << seen[i].wParam << " was left held";
    }
}

}  // namespace
}  // namespace keyloom::testing
