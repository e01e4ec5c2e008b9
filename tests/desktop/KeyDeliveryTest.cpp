#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>

#include "KeyDelivery.h"
#include "RealInput.h"
#include "RecordingWindow.h"
#include "Waits.h"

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

using Messages = std::vector<Seen>;

Messages Received(const RecordingWindow& target)
{
    target.Flush();
    Messages seen;
    for (const KeyMessage& m : target.Messages())
        seen.push_back({m.message, m.wParam, m.lParam});
    return seen;
}

// Pumps this thread's messages, which bring the target's reports that it handled a
// key, until the target got `count` messages; then a little longer, so that
// anything sent beyond them would show.
Messages ReceivedOnceThere(const RecordingWindow& target, size_t count)
{
    PumpUntil(kReactionTimeoutMs, [&] { return target.Messages().size() >= count; });
    PumpMessages(50);
    return Received(target);
}

Messages Key(WPARAM code)
{
    return {{WM_KEYDOWN, code, 0}, {WM_KEYUP, code, 0}};
}

Messages Keys(std::initializer_list<WPARAM> codes)
{
    Messages all;
    for (WPARAM code : codes) {
        const Messages key = Key(code);
        all.insert(all.end(), key.begin(), key.end());
    }
    return all;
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
    EXPECT_EQ(ReceivedOnceThere(target, 2), Key(code));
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
            << "a key for no window must not land in our own queue";
    }
}

// A game reading its messages once per 100 ms frame: the key-up is sent only once the
// key-down was handled, so it comes a frame later, and the key held across a frame.
TEST(PressKey, AGameThatReadsOncePerFrameSeesTheKeyUpAFrameAfterTheKeyDown)
{
    RecordingWindow target(L"World of Warcraft", {.frameMs = 100});
    WindowKeySink keys;
    keys.SetTargetWindow(target.Handle());
    Sleep(300);  // the first frames, which read the window's own first messages
    keys.PressKey('1');
    ASSERT_EQ(ReceivedOnceThere(target, 2), Key('1'));
    const std::vector<KeyMessage> got = target.Messages();
    EXPECT_EQ(got[1].previousFrameMicroseconds, got[0].frameMicroseconds) << "the key-up came in the next frame";
}

// The target hangs for 2 s inside the first key-down. No press waits for it; the keys
// due meanwhile are skipped, so it gets no burst when it recovers, only that key's up.
TEST(PressKey, AHangingTargetHoldsNoPressAndGetsOneKeyWithItsKeyUp)
{
    constexpr DWORD kHangMs = 2000;
    RecordingWindow target(L"World of Warcraft", {.hangInFirstKeyDownMs = kHangMs});
    WindowKeySink keys;
    keys.SetTargetWindow(target.Handle());
    keys.PressKey('1');
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return !target.Messages().empty(); }));

    const ULONGLONG start = GetTickCount64();
    for (uint8_t code : {uint8_t{'2'}, uint8_t{'3'}})
        keys.PressKey(code);
    EXPECT_LT(ElapsedMs(start), kHangMs / 2) << "a press waited for the hung target";

    EXPECT_EQ(ReceivedOnceThere(target, 2), Key('1'));
    keys.PressKey('4');
    EXPECT_EQ(ReceivedOnceThere(target, 4), Keys({'1', '4'})) << "keys come again once it answers";
}

// What lets go of a key whose key-down the target has not handled yet.
struct LetGo {
    const char* name;
    std::function<void(std::unique_ptr<WindowKeySink>&, HWND other)> apply;
};

void PrintTo(const LetGo& c, std::ostream* out)
{
    *out << c.name;
}

class KeyStillOnItsWay : public ::testing::TestWithParam<LetGo> {};

// The target hangs inside the key-down, and the key is let go of meanwhile. Its
// key-up is sent at once, behind the key-down, with no report from the target to
// wait for: this thread pumps no message until the target has recovered and handled
// both. The report that comes later sends nothing more.
TEST_P(KeyStillOnItsWay, ItsKeyUpFollowsItsKeyDownWithoutAWait)
{
    constexpr DWORD kHangMs = 1000;
    RecordingWindow target(L"World of Warcraft", {.hangInFirstKeyDownMs = kHangMs});
    RecordingWindow other;
    auto keys = std::make_unique<WindowKeySink>();
    keys->SetTargetWindow(target.Handle());
    keys->PressKey('1');
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return !target.Messages().empty(); }));
    keys->PressKey('2');
    GetParam().apply(keys, other.Handle());

    Sleep(kHangMs + 200);
    EXPECT_EQ(Received(target), Key('1'));
    PumpMessages(100);
    EXPECT_EQ(Received(target), Key('1'));
    if (!keys)
        return;
    const bool moved = keys->TargetWindow() == other.Handle();
    keys->PressKey('4');
    EXPECT_EQ(ReceivedOnceThere(moved ? other : target, moved ? 2 : 4), moved ? Key('4') : Keys({'1', '4'}))
        << "the next key goes to the target picked";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, KeyStillOnItsWay,
    ::testing::Values(LetGo{"TheCycleStops", [](auto& keys, HWND) { keys->ReleaseKey(); }},
                      LetGo{"AnotherTargetIsPicked", [](auto& keys, HWND other) { keys->SetTargetWindow(other); }},
                      LetGo{"TheProgramEnds", [](auto& keys, HWND) { keys.reset(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keyloom::testing
