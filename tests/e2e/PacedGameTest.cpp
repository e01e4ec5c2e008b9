#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KeyloomSession.h"
#include "OtherProgramInput.h"
#include "RealInput.h"
#include "Waits.h"

namespace keyloom::testing {
namespace {

// A game that reads its messages once per frame, as a game's main loop does: a
// message sent to it waits for its next frame.
struct PacedCase {
    const char* name;
    DWORD frameMs;
    CycleSettings cycle;
    DWORD runMs;
};

void PrintTo(const PacedCase& c, std::ostream* out)
{
    *out << c.name;
}

int64_t Median(std::vector<int64_t> values)
{
    std::ranges::nth_element(values, values.begin() + values.size() / 2);
    return values[values.size() / 2];
}

class PacedGame : public ::testing::TestWithParam<PacedCase>, protected KeyloomSession {
protected:
    void SetUp() override
    {
        const PacedCase& c = GetParam();
        ASSERT_NO_FATAL_FAILURE(StartKeyloomBesideGames(1, {.frameMs = c.frameMs}));
        ASSERT_NO_FATAL_FAILURE(EnterCycle(c.cycle));
        ClickButton(ui::IdDaxsq);
        ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return ListEntries(Control(ui::IdListBox1)).size() == 1; }));
        ASSERT_NO_FATAL_FAILURE(PickEntry(0));
    }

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
    // frames. Whatever the click wait: every key that came stands for a key due, and
    // came at most a frame after the first frame it could have come in; each click
    // on Keyloom's window was taken well within a frame, as the key delivery never
    // holds the window up while the game has still to read a key.
    PacedRun RunAndPlaceTheKeys()
    {
        PacedRun paced{};
        const std::vector<int64_t> clicksUs = RunClicking(paced.run);
        StandInGame& game = *games_.back();
        EXPECT_TRUE(game.Close());
        paced.keys = KeyloomKeys(game.Records(), paced.run.startPressUs, INT64_MAX);
        if (paced.keys.empty()) {
            ADD_FAILURE() << "no key came";
            return paced;
        }
        paced.placed = PlaceInFrames(paced.keys, paced.run, GetParam().cycle, FrameUs());
        EXPECT_EQ(paced.placed.step.size(), paced.keys.size()) << "a key came that was not due";
        EXPECT_LE(std::ranges::max(paced.placed.framesLate), 1) << "frames a key came late";
        EXPECT_FALSE(clicksUs.empty());
        EXPECT_EQ(std::ranges::count(clicksUs, -1), 0) << "a click was not taken";
        EXPECT_LE(Median(clicksUs), kPromptAnswerUs) << "median time to take a click, us";
        return paced;
    }
};

class PacedGameKeepsUp : public PacedGame {};

// Click waits of a frame or more: every key due arrives, in order, almost each one
// in the first frame after its due time and none later than the frame after that;
// no key waits for the one before to be released.
TEST_P(PacedGameKeepsUp, EveryKeyComesInItsFrameAndClicksAreTakenMeanwhile)
{
    const auto [run, keys, placed] = RunAndPlaceTheKeys();
    for (const FramedRun::Skipped& skipped : placed.skipped)
        EXPECT_GT(skipped.lastKeyAfterDueUs, -kSkipAtTheFrameEdgeUs)
            << "key " << skipped.step << " of the schedule did not come; the key before it came "
            << skipped.lastKeyAfterDueUs << " us after its due time";
    EXPECT_GE(keys.size() + placed.skipped.size(), placed.keysDue) << "keys due before the stop that did not come";
    EXPECT_LE(keys.size(), placed.keysDue + 1) << "keys after the stop";
    const auto inFirstFrame = static_cast<size_t>(std::ranges::count(placed.framesLate, 0));
    EXPECT_GE(inFirstFrame * 10, keys.size() * 9)
        << inFirstFrame << " of " << keys.size() << " keys came in the first frame after their due time";
}

INSTANTIATE_TEST_SUITE_P(Frames, PacedGameKeepsUp,
                         ::testing::Values(PacedCase{"ThirtyFramesASecondClickWait50ms", 33, {"12 3", 50, 120}, 2500},
                                           PacedCase{"TenFramesASecondClickWait100ms", 100, {"12 3", 100, 120}, 3000}),
                         [](const auto& info) { return std::string(info.param.name); });

class PacedGameFallsBehind : public PacedGame {};

// Click waits shorter than a frame: the game takes about one key a frame, the keys
// due while it has not read the last key-down are skipped, and every key that comes
// comes at most a frame after the first frame it could have come in. (Two may come in
// one frame: a key-down sent once the game read the last can still arrive while it
// reads that frame's messages.)
TEST_P(PacedGameFallsBehind, KeysDueBeforeTheGameReadTheLastAreSkippedAndNoneComesLate)
{
    const auto [run, keys, placed] = RunAndPlaceTheKeys();
    EXPECT_LT(keys.size(), placed.keysDue) << "no key was skipped";
    const auto framesRun = static_cast<size_t>((run.stopPressUs - run.startPressUs) / FrameUs());
    EXPECT_LE(keys.size(), framesRun + framesRun / 4 + 1) << "more than about one key a frame";
    EXPECT_GE(keys.size() * 2, framesRun) << "fewer keys than one every other frame";
}

INSTANTIATE_TEST_SUITE_P(Frames, PacedGameFallsBehind,
                         ::testing::Values(PacedCase{"TenFramesASecondClickWait20ms", 100, {"12 3", 20, 40}, 2500}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keyloom::testing
