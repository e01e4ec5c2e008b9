#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "KeyRecords.h"
#include "KeyThread.h"
#include "KeyThreadLoop.h"
#include "MessageSequence.h"
#include "ProgramDialogs.h"
#include "RealInput.h"
#include "RecordingWindow.h"
#include "ScopedWindow.h"
#include "Waits.h"
#include "WindowHandle.h"
#include "WindowMessages.h"

namespace keyloom::testing {
namespace {

using desktop::KeyThread;
using desktop::KeyThreadLoop;

constexpr UINT kNoticeMessage = WM_APP + 3;
constexpr int kClickMs = 10;
// A wait longer than any test here: a pause that holds the cycle after its keys.
constexpr int kLongWaitMs = 20'000;

// Waits until the target got `count` messages; then a little longer, so that anything
// sent beyond them would show.
std::vector<KeyMessage> ReceivedOnceThere(const RecordingWindow& target, size_t count)
{
    PumpUntil(kReactionTimeoutMs, [&] { return target.Messages().size() >= count; });
    PumpMessages(50);
    target.Flush();
    return target.Messages();
}

// The program's key thread pressing keys into stand-in games of this process; its
// notices come to a message-only window of this thread, as to the main window.
class KeyThreadTest : public ::testing::Test {
protected:
    void Pick(HWND target) { keys_->Post(CycleRequest::PickTarget(desktop::IdOf(target))); }
    // The hotkey, with the sequence and the waits as the fields would give them.
    void PressHotkey(std::string sequence, int click = kClickMs, int skip = kClickMs)
    {
        keys_->Post(CycleRequest::Toggle(std::move(sequence), click, skip));
    }
    bool AwaitRunning(bool running)
    {
        return PumpUntil(kReactionTimeoutMs, [&] { return keys_->CycleRunning() == running; });
    }
    // Starts the cycle with `sequence` and waits until the target got `keys` key-downs.
    void RunUntilKeys(const RecordingWindow& target, std::string sequence, size_t keys, int click = kClickMs)
    {
        Pick(target.Handle());
        PressHotkey(std::move(sequence), click);
        ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return KeyDownTimes(target.Messages()).size() >= keys; }))
            << "the target got fewer than " << keys << " key-downs";
    }

    ScopedWindow notices_{CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};
    std::unique_ptr<KeyThread> keys_ = std::make_unique<KeyThread>(notices_.Handle(), kNoticeMessage);
};

class PressKeyCode : public KeyThreadTest, public ::testing::WithParamInterface<uint8_t> {};

// The key step, then a pause that outlasts the test.
TEST_P(PressKeyCode, SendsExactlyOneKeyDownAndKeyUpWithTheCodeAndNoFlags)
{
    RecordingWindow target;
    const uint8_t code = GetParam();
    Pick(target.Handle());
    PressHotkey({static_cast<char>(code), ' '}, kClickMs, kLongWaitMs);
    EXPECT_TRUE(MatchesSequence(ReceivedOnceThere(target, 2), KeyloomKeyPress(code)));
}

// '1'; 'a' arrives as 0x61 (VK_NUMPAD1), not as the A key; bytes above 0x7F are widened with zeros.
INSTANTIATE_TEST_SUITE_P(Codes, PressKeyCode,
                         ::testing::Values(uint8_t{'1'}, uint8_t{'a'}, uint8_t{'Z'}, uint8_t{0xE9}, uint8_t{0xFF}));

// With no target, or one that closed, the cycle runs on and presses nothing anywhere,
// and tells nothing.
TEST_F(KeyThreadTest, WithoutALiveTargetTheCycleRunsAndPressesNothing)
{
    HWND gone;
    {
        RecordingWindow closed;
        gone = closed.Handle();
    }
    ASSERT_FALSE(IsWindow(gone));
    for (HWND target : {HWND{nullptr}, gone}) {
        Pick(target);
        PressHotkey("1");
        ASSERT_TRUE(AwaitRunning(true));
        PumpMessages(100);
        PressHotkey("1");
        ASSERT_TRUE(AwaitRunning(false));
    }
    EXPECT_TRUE(keys_->TakeNotices().empty());
    MSG stray;
    EXPECT_FALSE(PeekMessageW(&stray, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
        << "a key for no window must not land in a queue of this program";
}

// A game reading its messages once per 100 ms frame: the key-up is sent once the
// key-down was handled, at once, so it comes in the key-down's frame (when the game
// still reads that frame's messages) or in the next, never later.
TEST_F(KeyThreadTest, AGameThatReadsOncePerFrameGetsTheKeyUpByTheNextFrame)
{
    RecordingWindow target(L"World of Warcraft", {.frameMs = 100});
    PumpMessages(300);  // the first frames, which read the window's own first messages
    Pick(target.Handle());
    PressHotkey("1 ", kClickMs, kLongWaitMs);
    EXPECT_TRUE(MatchesSequence(ReceivedOnceThere(target, 2), KeyloomKeyPress('1', kThisFrameOrNext)));
}

// The game hangs for a second inside the first key-down. Nothing waits for it, and
// the keys due meanwhile wait for it: it gets that key's up once it answers, and then
// the following keys in order, with no burst and none left out.
TEST_F(KeyThreadTest, AGameThatHangsGetsTheFollowingKeysInOrderOnceItAnswers)
{
    constexpr DWORD kHangMs = 1000;
    RecordingWindow target(L"World of Warcraft", {.hangInFirstKeyDownMs = kHangMs});
    RunUntilKeys(target, "123", 1);
    PumpMessages(kHangMs / 2);
    EXPECT_EQ(target.Messages().size(), 1u) << "keys came while the game hung";
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return KeyDownTimes(target.Messages()).size() >= 5; }));
    PressHotkey("123");
    ASSERT_TRUE(AwaitRunning(false));
    std::vector<KeyMessage> got = ReceivedOnceThere(target, 10);
    got.resize(10);
    EXPECT_TRUE(MatchesSequence(got, KeyloomKeyPresses({'1', '2', '3', '1', '2'})));
}

// What lets go of a key whose key-down the target has not handled yet.
struct LetGo : NamedCase {
    std::function<void(KeyThreadTest&, HWND other)> apply;
    bool moved;  // the keys go to `other` from then on
};

class KeyStillOnItsWay : public KeyThreadTest, public ::testing::WithParamInterface<LetGo> {
public:
    static void Stop(KeyThreadTest& test, HWND) { static_cast<KeyStillOnItsWay&>(test).PressHotkey("1"); }
    static void PickOther(KeyThreadTest& test, HWND other) { static_cast<KeyStillOnItsWay&>(test).Pick(other); }
    // The program ends: it must not wait for the game.
    static void End(KeyThreadTest& test, HWND)
    {
        const ULONGLONG start = GetTickCount64();
        static_cast<KeyStillOnItsWay&>(test).keys_.reset();
        EXPECT_LT(GetTickCount64() - start, 500u) << "ms the end took while the game hung";
    }
};

// The target hangs inside the key-down, and the key is let go of meanwhile: its key-up
// is queued at once, behind the key-down, and nothing more. After an end, no thread of
// this program is left to hear the game's report, so only a key-up queued at once can
// reach it.
TEST_P(KeyStillOnItsWay, ItsKeyUpFollowsItsKeyDownAndNothingMore)
{
    constexpr DWORD kHangMs = 1000;
    RecordingWindow target(L"World of Warcraft", {.hangInFirstKeyDownMs = kHangMs});
    RecordingWindow other;
    RunUntilKeys(target, "1", 1);
    GetParam().apply(*this, other.Handle());
    Sleep(kHangMs + 200);
    EXPECT_TRUE(MatchesSequence(ReceivedOnceThere(target, 2), KeyloomKeyPress('1')));
    if (GetParam().moved) {
        EXPECT_GE(ReceivedOnceThere(other, 2).size(), 2u) << "the game picked got no keys";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, KeyStillOnItsWay,
                         ::testing::Values(LetGo{"TheCycleStops", &KeyStillOnItsWay::Stop, false},
                                           LetGo{"AnotherTargetIsPicked", &KeyStillOnItsWay::PickOther, true},
                                           LetGo{"TheProgramEnds", &KeyStillOnItsWay::End, false}),
                         CaseName());

// What this thread, the window's, may be busy with while the cycle runs.
struct BusyWindowThread : NamedCase {
    void (*occupy)(DWORD milliseconds);
};

class KeysWhileTheWindowThreadIsBusy : public KeyThreadTest, public ::testing::WithParamInterface<BusyWindowThread> {
public:
    static void Stall(DWORD milliseconds) { Sleep(milliseconds); }
    // A message box's modal loop, ended by a timer of this thread that it serves.
    static void ShowABox(DWORD milliseconds)
    {
        ASSERT_NE(SetTimer(nullptr, 0, milliseconds, &CloseTheBox), 0u);
        MessageBoxW(nullptr, L"busy", L"Keyloom test", MB_OK);
    }

private:
    // The box may not show yet when the timer first comes.
    static void CALLBACK CloseTheBox(HWND, UINT, UINT_PTR timer, DWORD)
    {
        const HWND box = DialogOfThisProgram();
        if (!box)
            return;
        KillTimer(nullptr, timer);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
};

// The keys keep their grid while the window's thread stalls or runs a modal loop: no
// wait between two of them is much longer than the click wait.
TEST_P(KeysWhileTheWindowThreadIsBusy, KeepTheirPlaces)
{
    constexpr int kGridMs = 20;
    constexpr DWORD kBusyMs = 600;
    RecordingWindow target;
    RunUntilKeys(target, "1", 3, kGridMs);
    const size_t before = KeyDownTimes(target.Messages()).size();
    GetParam().occupy(kBusyMs);
    const std::vector<int64_t> times = KeyDownTimes(target.Messages());
    PressHotkey("1");
    ASSERT_TRUE(AwaitRunning(false));
    ASSERT_GE(times.size(), before + kBusyMs / kGridMs / 2) << "keys stopped while this thread was busy";
    std::vector<int64_t> gaps;
    for (size_t i = before; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    std::ranges::sort(gaps);
    EXPECT_NEAR(static_cast<double>(gaps[gaps.size() / 2]), kGridMs * 1000.0, 2000.0) << "median wait between keys, us";
    // A shared machine stalls a thread now and then by some tens of ms; a tick that
    // waited for this thread would be late by its whole busy time.
    EXPECT_LT(gaps.back(), int64_t{kBusyMs} * 1000 / 4) << "longest wait between keys, us";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Ways, KeysWhileTheWindowThreadIsBusy,
                         ::testing::Values(BusyWindowThread{"Stalled", &KeysWhileTheWindowThreadIsBusy::Stall},
                                           BusyWindowThread{"InAMessageBox", &KeysWhileTheWindowThreadIsBusy::ShowABox}),
                         CaseName());
// clang-format on

// While a cycle runs the key thread asks for a priority above normal, and gives it
// back once it stops. (Wine keeps the setting without applying it on Linux.)
static_assert(KeyThreadLoop::kRunningPriority != THREAD_PRIORITY_TIME_CRITICAL,
              "a time-critical key thread could starve the window's thread");
TEST_F(KeyThreadTest, RunsAboveNormalPriorityOnlyWhileTheCycleRuns)
{
    RecordingWindow target;
    EXPECT_EQ(GetThreadPriority(keys_->Handle()), THREAD_PRIORITY_NORMAL);
    RunUntilKeys(target, "1", 1);
    EXPECT_EQ(GetThreadPriority(keys_->Handle()), KeyThreadLoop::kRunningPriority);
    PressHotkey("1");
    ASSERT_TRUE(AwaitRunning(false));
    EXPECT_EQ(GetThreadPriority(keys_->Handle()), THREAD_PRIORITY_NORMAL);
}

std::vector<uint32_t> reports;

void CALLBACK Report(HWND, UINT, ULONG_PTR ticket, LRESULT)
{
    reports.push_back(static_cast<uint32_t>(ticket));
}

// The window answers a probe once it has read every message queued before it, so the
// reports come in the order of the queue.
TEST(WindowMessages, AProbeIsAnsweredAfterTheKeyDownQueuedBeforeIt)
{
    RecordingWindow target(L"World of Warcraft", {.frameMs = 50});
    desktop::WindowMessages windows(&Report);
    reports.clear();
    const TargetQueue::Handover keyDown = windows.QueueKeyDown(desktop::IdOf(target.Handle()), '1');
    const TargetQueue::Handover probe = windows.QueueProbe(desktop::IdOf(target.Handle()));
    ASSERT_EQ(keyDown.result, TargetQueue::Result::Queued);
    ASSERT_EQ(probe.result, TargetQueue::Result::Queued);
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return reports.size() == 2; }));
    EXPECT_EQ(reports, (std::vector<uint32_t>{keyDown.ticket, probe.ticket}));
    windows.QueueKeyUp(desktop::IdOf(target.Handle()), '1');
}

}  // namespace
}  // namespace keyloom::testing
