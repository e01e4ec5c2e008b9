#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "KeyloomSession.h"
#include "OtherProgramInput.h"
#include "Quantiles.h"
#include "RealInput.h"
#include "Waits.h"

namespace keyloom::testing {
namespace {

// A game that reads its messages once per frame, as a game's main loop does: a
// message sent to it waits for its next frame.
struct PacedCase : NamedCase {
    DWORD frameMs;
    CycleSettings cycle;
    DWORD runMs;
};

class PacedGame : public ::testing::TestWithParam<PacedCase>, protected KeyloomSession {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(SetUpCycle(GetParam().cycle, 1, {.frameMs = GetParam().frameMs})); }

    // Runs the cycle for the case's time, clicking into two of Keyloom's fields in
    // turn meanwhile as a player would; returns how long each click took to be taken.
    std::vector<int64_t> RunClicking(HotkeyRun& run)
    {
        const HWND fields[] = {Control(ui::IdEdit1), Control(ui::IdSpinEdit2)};
        std::vector<int64_t> clicksUs;
        run.startPressUs = PressHotkey(VK_F1);
        for (size_t i = 0; Now() < run.startPressUs + GetParam().runMs * 1000; ++i) {
            clicksUs.push_back(TimedClickToFocus(fields[i % 2]).tookUs);
            PumpMessages(100);
        }
        run.stopPressUs = PressHotkey(VK_F1);
        PumpMessages(kQuietAfterStopMs + GetParam().frameMs);
        return clicksUs;
    }

    int64_t FrameUs() const { return int64_t{GetParam().frameMs} * 1000; }

    struct PacedRun {
        HotkeyRun run;
        std::vector<DeliveredKey> keys;
        FramedRun placed;
    };

    // Runs the cycle as RunClicking does and places the keys the game got in its
    // frames. Whatever the click wait: the keys came in the sequence's order, none
    // before its due time; each click on Keyloom's window was taken well within a
    // frame, as the key delivery never holds the window up while the game has still
    // to read a key.
    PacedRun RunAndPlaceTheKeys()
    {
        PacedRun paced{};
        const std::vector<int64_t> clicksUs = RunClicking(paced.run);
        EXPECT_TRUE(Game().Close());
        paced.keys = KeyloomKeys(Game().Records(), paced.run.startPressUs);
        if (paced.keys.empty()) {
            ADD_FAILURE() << "no key came";
            return paced;
        }
        paced.placed = PlaceInFrames(paced.keys, paced.run, GetParam().cycle, FrameUs());
        EXPECT_TRUE(paced.placed.inOrder) << "the keys came out of the sequence's order";
        EXPECT_EQ(std::ranges::count(paced.placed.early, true), 0) << "keys came before their due time";
        EXPECT_FALSE(clicksUs.empty());
        EXPECT_EQ(std::ranges::count(clicksUs, -1), 0) << "a click was not taken";
        EXPECT_LE(Median(clicksUs), kPromptAnswerUs) << "median time to take a click, us";
        return paced;
    }
};

class PacedGameKeepsUp : public PacedGame {};

// Click waits of a frame or more: every key due arrives, in order, almost each one
// in the first frame after its due time; no key waits for the one before to be
// released. A single key a frame or two later is the shared machine's stall, which
// the bench counts ("none two frames late"); a key that waited for a report it need
// not wait for would make a frame late many keys.
TEST_P(PacedGameKeepsUp, EveryKeyComesInItsFrameAndClicksAreTakenMeanwhile)
{
    const auto [run, keys, placed] = RunAndPlaceTheKeys();
    EXPECT_GE(keys.size(), placed.keysDue) << "keys due before the stop that did not come";
    EXPECT_LE(keys.size(), placed.keysDue + 1) << "keys after the stop";
    const size_t inFirstFrame = InFirstFrame(placed);
    EXPECT_GE(inFirstFrame * 10, keys.size() * 9)
        << inFirstFrame << " of " << keys.size() << " keys came in the first frame after their due time";
}

INSTANTIATE_TEST_SUITE_P(Frames, PacedGameKeepsUp,
                         ::testing::Values(PacedCase{"ThirtyFramesASecondClickWait50ms", 33, {"12 3", 50, 120}, 2500},
                                           PacedCase{"TenFramesASecondClickWait100ms", 100, {"12 3", 100, 120}, 3000}),
                         CaseName());

class PacedGameSlowerThanTheKeys : public PacedGame {};

// Click waits shorter than a frame: the game still gets every key of the sequence, in
// order, each waiting for the game to read the one before; so it gets a key in nearly
// every frame while keys are due.
TEST_P(PacedGameSlowerThanTheKeys, GetsEveryKeyInOrderAboutOneAFrame)
{
    const auto [run, keys, placed] = RunAndPlaceTheKeys();
    ASSERT_GE(keys.size(), 2u);
    std::vector<int64_t> frames;
    for (const DeliveredKey& key : keys)
        frames.push_back(key.frameUs);
    std::ranges::sort(frames);
    // Not std::ranges::unique: clang 14 (clang-tidy) cannot parse the subrange it returns
    // in GCC 12's library.
    const auto framesWithAKey = static_cast<size_t>(std::unique(frames.begin(), frames.end()) - frames.begin());
    const auto framesRun = static_cast<size_t>((frames.back() - frames.front() + FrameUs() / 2) / FrameUs()) + 1;
    EXPECT_GE(framesWithAKey * 10, framesRun * 9)
        << framesWithAKey << " of the " << framesRun << " frames while keys were due got a key";
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PacedGameSlowerThanTheKeys,
    ::testing::Values(PacedCase{"TenFramesASecondFourKeysHalfAFrameApart", 100, {"1234", 50, 50}, 3000},
                      PacedCase{"TenFramesASecondTwoKeysHalfAFrameApart", 100, {"12", 50, 50}, 3000}),
    CaseName());

}  // namespace
}  // namespace keyloom::testing
