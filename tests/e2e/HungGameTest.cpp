#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "KeyloomSession.h"
#include "OtherProgramInput.h"
#include "RealInput.h"
#include "Waits.h"

namespace keyloom::testing {
namespace {

constexpr CycleSettings kOneKeyCycle = {"1", 50, 50};

// The stand-in game hangs this long inside the first key-down it gets. Keyloom waits
// for no game: the keys due meanwhile wait for it, and Keyloom takes the player's
// input throughout.
constexpr DWORD kLongHangMs = 3000;
// How soon Keyloom takes a click, or F1, while the game hangs: F1 is to stop the
// pressing within this.
constexpr int64_t kHungGameAnswerUs = 300'000;
// What a burst of keys queued while the game hung would take to arrive once it
// recovers; a cycle that runs on sends its next key later than this (its click wait
// is longer, see kRecoveryCycle).
constexpr int64_t kRecoveryBurstUs = 150'000;
constexpr CycleSettings kRecoveryCycle = {"1", 200, 200};

GameBehaviour HangingGame(DWORD hangMs)
{
    return {.hangInFirstKeyDownMs = hangMs};
}

size_t CountMessages(const std::vector<KeyMessage>& records, UINT message, int64_t fromUs, int64_t untilUs)
{
    return static_cast<size_t>(std::ranges::count_if(records, [&](const KeyMessage& m) {
        return m.message == message && m.lParam == 0 && m.atMicroseconds >= fromUs && m.atMicroseconds < untilUs;
    }));
}

// Keyloom against stand-in games that hang, are slow or close; real input only.
class GameFaults : public ::testing::Test, protected KeyloomSession {
protected:
    // Starts the cycle into a game that hangs in its first key-down; returns when the
    // game will answer again.
    // Callers wrap it in ASSERT_NO_FATAL_FAILURE.
    int64_t StartIntoAHang(const CycleSettings& cycle = kOneKeyCycle, DWORD hangMs = kLongHangMs)
    {
        SetUpCycle(cycle, 1, HangingGame(hangMs));
        if (HasFatalFailure())
            return 0;
        StartAndAwait(Game(), 1);
        // The game records the key-down before it hangs in it.
        return KeyDownTimes(Game().Records()).front() + int64_t{hangMs} * 1000;
    }

    // Closes `game` and takes its whole record: no key it got is left held.
    // Callers wrap it in ASSERT_NO_FATAL_FAILURE.
    static void CloseAndExpectNoKeyHeld(StandInGame& game, std::vector<KeyMessage>& records)
    {
        ASSERT_TRUE(game.Close()) << "the game did not close";
        records = game.Records();
        ExpectNoKeyLeftHeld(records);
    }

    // The same, and Keyloom runs on without a box, as after any fault of a game.
    void CloseAndExpectKeyloomUnharmed(StandInGame& game, std::vector<KeyMessage>& records)
    {
        ASSERT_NO_FATAL_FAILURE(CloseAndExpectNoKeyHeld(game, records));
        ExpectKeyloomAliveWithoutABox();
    }

    // Waits until the game has answered again and a burst would have come.
    static void AwaitRecovery(int64_t recoveryUs)
    {
        ASSERT_TRUE(PumpUntil(kLongHangMs + kReactionTimeoutMs, [&] { return Now() > recoveryUs + kRecoveryBurstUs; }));
    }
};

// When F1 is pressed while the game hangs.
struct HungGameStop : NamedCase {
    int64_t afterFirstKeyUs;   // counted from the first key-down, if not zero
    int64_t beforeRecoveryUs;  // counted back from the game's recovery, if not zero
};

class HungGame : public GameFaults, public ::testing::WithParamInterface<HungGameStop> {
protected:
    // A click into one of Keyloom's fields, in turn, taken within the bound; with
    // `keyBefore`, that key pressed right before it.
    void ExpectAClickTaken(std::optional<WORD> keyBefore = std::nullopt)
    {
        const HWND fields[] = {Control(ui::IdEdit1), Control(ui::IdSpinEdit2)};
        const int64_t tookUs = TimedClickToFocus(fields[clicks_++ % 2], keyBefore).tookUs;
        EXPECT_TRUE(tookUs >= 0 && tookUs <= kHungGameAnswerUs)
            << "Keyloom took " << tookUs << " us to take a click while the game hung";
    }

    size_t clicks_ = 0;
};

// However F1 falls, the cycle stops at once: no key follows the first one, and that
// one is released once the game handles it. Keyloom takes clicks throughout, and a
// click right behind F1 taken within the bound shows the press was taken as soon.
// Pressed 300 ms before the game recovers, F1 shows the stop came before: a cycle
// still running when the game answers again sends the waiting key at once.
TEST_P(HungGame, F1StopsTheCycleWithin300msAndNoKeyIsLeftHeld)
{
    const HungGameStop& c = GetParam();
    int64_t recoveryUs = 0;
    ASSERT_NO_FATAL_FAILURE(recoveryUs = StartIntoAHang());
    const int64_t firstKeyUs = KeyDownTimes(Game().Records()).front();
    const int64_t pressUs = c.afterFirstKeyUs ? firstKeyUs + c.afterFirstKeyUs : recoveryUs - c.beforeRecoveryUs;
    while (Now() + kHungGameAnswerUs < pressUs)
        ExpectAClickTaken();
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return Now() >= pressUs; }));
    ExpectAClickTaken(VK_F1);
    const int64_t quietUntilUs = recoveryUs + kRecoveryBurstUs + kQuietAfterStopMs * 1000;
    ASSERT_TRUE(PumpUntil(kLongHangMs + kReactionTimeoutMs, [&] { return Now() > quietUntilUs; }));
    std::vector<KeyMessage> records;
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectKeyloomUnharmed(Game(), records));

    const std::vector<int64_t> later = KeyDownTimes(records, firstKeyUs + 1);
    EXPECT_TRUE(later.empty()) << "a key was sent " << (later.empty() ? 0 : later.front() - recoveryUs)
                               << " us after the game recovered, though F1 was pressed before";
}

INSTANTIATE_TEST_SUITE_P(Moments, HungGame,
                         ::testing::Values(HungGameStop{"WhileTheFirstKeyWaitsForTheGame", 100'000, 0},
                                           HungGameStop{"ASecondBeforeTheGameRecovers", 0, 1'000'000},
                                           HungGameStop{"300msBeforeTheGameRecovers", 0, 300'000}),
                         CaseName());

// F1 pressed again and again while the game hangs starts and stops the cycle each
// time, and queues nothing more: once it recovers the game gets the key it hung in
// and its key-up, and no burst.
TEST_F(GameFaults, F1PressedFiveTimesDuringAHangQueuesNothingMore)
{
    constexpr int kPresses = 5;
    int64_t recoveryUs = 0;
    ASSERT_NO_FATAL_FAILURE(recoveryUs = StartIntoAHang());
    for (int press = 0; press < kPresses; ++press) {
        PressHotkey(VK_F1);
        PumpMessages(200);
    }
    ASSERT_LT(Now(), recoveryUs) << "the presses took the whole hang";
    // An odd number of presses after the start: the cycle is stopped.
    AwaitRecovery(recoveryUs);
    PumpMessages(kQuietAfterStopMs);
    std::vector<KeyMessage> records;
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectKeyloomUnharmed(Game(), records));
    EXPECT_EQ(KeyDownTimes(records).size(), 1u) << "key-downs the game got";
    EXPECT_EQ(CountMessages(records, WM_KEYUP, 0, INT64_MAX), 1u) << "key-ups the game got";
}

// A game that stops answering for a while does not get the keys of the ticks
// meanwhile all at once when it recovers: the key it hung in with its key-up, the key
// that waited for it, and the cycle goes on from there.
TEST_F(GameFaults, AGameThatRecoversGetsNoBurstOfKeys)
{
    int64_t recoveryUs = 0;
    ASSERT_NO_FATAL_FAILURE(recoveryUs = StartIntoAHang(kRecoveryCycle));
    EXPECT_TRUE(PumpUntil(kLongHangMs + kReactionTimeoutMs, [&] {
        return CountKeyDowns(Game().Records(), recoveryUs) >= 3;
    })) << "keys did not come again after the game recovered";
    StopAndExpectQuiet(Game());
    std::vector<KeyMessage> records;
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectKeyloomUnharmed(Game(), records));

    const int64_t burstEndUs = recoveryUs + kRecoveryBurstUs;
    EXPECT_LE(CountMessages(records, WM_KEYDOWN, recoveryUs, burstEndUs), 1u) << "key-downs as the game recovered";
    // The key-up of the key it hung in, and perhaps the next key's.
    EXPECT_LE(CountMessages(records, WM_KEYUP, recoveryUs, burstEndUs), 2u) << "key-ups as the game recovered";
}

// A game slow once (400 ms in one key-down) gets its keys again once it answers.
TEST_F(GameFaults, GameSlowOnceGetsKeysAgainAndNoKeyHeld)
{
    constexpr DWORD kSlowMs = 400;
    int64_t recoveryUs = 0;
    ASSERT_NO_FATAL_FAILURE(recoveryUs = StartIntoAHang(kOneKeyCycle, kSlowMs));
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] {
        return CountKeyDowns(Game().Records(), recoveryUs + kRecoveryBurstUs) >= 5;
    })) << "keys did not come again after the game answered";
    StopAndExpectQuiet(Game());
    std::vector<KeyMessage> records;
    CloseAndExpectKeyloomUnharmed(Game(), records);
}

// A game held up 2.5 s inside its third key-down that then reads its queue before it
// returns from that key (a loading screen whose key handling pumps messages) answers
// Keyloom's probe before the key-down. That is no refusal: no box, every key-down gets
// its key-up, and the cycle runs on once the game is done with the key.
TEST_F(GameFaults, AGameThatReadsItsQueueInsideALongKeyIsNoRefusal)
{
    constexpr DWORD kStallMs = 2500;
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(kOneKeyCycle, 1, {.stallAndReadInThirdKeyDownMs = kStallMs}));
    StartAndAwait(Game(), 3);
    const int64_t doneUs = KeyDownTimes(Game().Records())[2] + int64_t{kStallMs} * 1000;
    EXPECT_TRUE(PumpUntil(kStallMs + kReactionTimeoutMs, [&] { return CountKeyDowns(Game().Records(), doneUs) >= 3; }))
        << "no key came after the game was done with the key it stalled in";
    EXPECT_EQ(Dialog(), nullptr) << "a box told of refused keys";
    StopAndExpectQuiet(Game());
    std::vector<KeyMessage> records;
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectKeyloomUnharmed(Game(), records));
    KeyloomKeys(records);
}

// The game closes while the cycle runs: Keyloom runs on silently, F1 still stops it,
// a new start reaches a newly picked game, and Keyloom closes normally.
TEST_F(GameFaults, GameClosedDuringTheCycleLeavesKeyloomRunningAndF1Toggling)
{
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(kOneKeyCycle));
    StartAndAwait(Game(), 3);
    ASSERT_TRUE(Game().Close());
    PumpMessages(500);
    ExpectKeyloomAliveWithoutABox();
    PressKey(VK_F1);
    PumpMessages(kQuietAfterStopMs);

    ASSERT_NO_FATAL_FAILURE(OpenGames(1));
    ASSERT_NO_FATAL_FAILURE(PickGame(Game()));
    PumpMessages(kQuietAfterStopMs);
    EXPECT_TRUE(KeyDownTimes(Game().Records()).empty()) << "the cycle ran on after F1";
    const HotkeyRun run = RunUntilKeys(Game(), 3);
    EXPECT_EQ(KeyloomKeys(Game().Records(), run.startPressUs).front().code, WPARAM('1'));
    EXPECT_TRUE(keyloom_->Close()) << "Keyloom did not end on WM_CLOSE";
    EXPECT_EQ(keyloom_->ExitCode(), 0u);
}

// Keyloom closed while the game hangs inside a key-down: the key's up, sent as
// Keyloom ends, reaches the game once it recovers, after Keyloom has gone.
TEST_F(GameFaults, KeyloomClosedWhileTheGameHangsLeavesNoKeyHeld)
{
    int64_t recoveryUs = 0;
    ASSERT_NO_FATAL_FAILURE(recoveryUs = StartIntoAHang());
    ASSERT_TRUE(keyloom_->Close()) << "Keyloom did not end on WM_CLOSE";
    ASSERT_LT(Now(), recoveryUs) << "Keyloom took the whole hang to end";
    AwaitRecovery(recoveryUs);
    std::vector<KeyMessage> records;
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectNoKeyHeld(Game(), records));
    EXPECT_EQ(KeyDownTimes(records).size(), 1u);
}

// The player leaves a hung game for another: the running cycle presses keys in the
// game picked at once, and the hung game, once it recovers, gets the up of the key it
// hung in and nothing more.
TEST_F(GameFaults, AnotherPickWhileTheGameHangsTakesTheKeysAndLeavesNoKeyHeld)
{
    int64_t recoveryUs = 0;
    ASSERT_NO_FATAL_FAILURE(recoveryUs = StartIntoAHang());
    StandInGame& hung = Game();
    ASSERT_NO_FATAL_FAILURE(OpenGames(1));
    const StandInGame& other = Game();
    ASSERT_NO_FATAL_FAILURE(PickGame(other));
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return CountKeyDowns(other.Records(), 0) >= 3; }))
        << "the game picked got no keys";
    EXPECT_LT(KeyDownTimes(other.Records())[2], recoveryUs) << "the new pick waited for the hung game";

    AwaitRecovery(recoveryUs);
    StopAndExpectQuiet(other);
    std::vector<KeyMessage> records;
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectKeyloomUnharmed(hung, records));
    EXPECT_EQ(KeyDownTimes(records).size(), 1u) << "key-downs the hung game got";
}

// A game that hangs for good and is ended, as the system ends a program that does not
// answer, takes the key-down it hung in with it: nothing stays outstanding, and the
// running cycle presses keys in the game picked next.
TEST_F(GameFaults, AHungGameThatIsEndedLeavesNothingOutstanding)
{
    constexpr DWORD kForeverMs = 600'000;
    ASSERT_NO_FATAL_FAILURE(StartIntoAHang(kOneKeyCycle, kForeverMs));
    ASSERT_TRUE(Game().End());
    ASSERT_NO_FATAL_FAILURE(OpenGames(1));
    ASSERT_NO_FATAL_FAILURE(PickGame(Game()));
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return CountKeyDowns(Game().Records(), 0) >= 3; }))
        << "the game picked after the hung one was ended got no keys";
    StopAndExpectQuiet(Game());
    ExpectKeyloomAliveWithoutABox();
}

}  // namespace
}  // namespace keyloom::testing
