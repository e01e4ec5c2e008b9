#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "KeyloomSession.h"
#include "RealInput.h"
#include "Waits.h"
#include "SteadyTimer.h"

namespace keyloom::testing {
namespace {

// What the user sets up: a sequence with a pause, and the two waits.
constexpr char kSequence[] = "12 3";
constexpr int kClickMs = 50;
constexpr int kSkipMs = 120;

// Key arrival times are compared with the ideal schedule counted from the first key.
// Keyloom keeps to it within a few ms here (6 ms at most over nine runs), but the
// machine is shared and single wake-ups of either program can be 15-50 ms late.
// 40 ms still tells a pause of the click wait (50 ms) from one of the skip wait
// (120 ms), and catches any wait missed or taken twice.
constexpr int64_t kScheduleToleranceUs = 40'000;
// The first run stops right after a '2' (five passes and "12"), in the middle of a
// pass, so a second start that carried on would begin with '3', not '1'.
constexpr size_t kFirstRunKeys = 17;
constexpr size_t kSecondRunKeys = 3;

struct IdealKey {
    WPARAM code;
    int64_t atUs;  // after the start
};

// The cycle's schedule: the first key one click wait after the start; the wait
// before a space is the skip wait, every other wait (also the one before a pass
// that begins with a space) the click wait; a space sends nothing.
std::vector<IdealKey> IdealKeys(std::string_view sequence, size_t count)
{
    std::vector<IdealKey> keys;
    int64_t at = 0;
    for (size_t step = 0; keys.size() < count; ++step) {
        const size_t position = step % sequence.size();
        at += (position > 0 && sequence[position] == ' ') ? kSkipMs * 1000 : kClickMs * 1000;
        if (sequence[position] != ' ')
            keys.push_back({static_cast<WPARAM>(sequence[position]), at});
    }
    return keys;
}

// One start-stop run as the driver made it, with the press times it knows.
struct HotkeyRun {
    int64_t startPressUs;
    int64_t stopPressUs;
};

void ExpectRunFollowsTheSchedule(const std::vector<DeliveredKey>& keys, const HotkeyRun& run)
{
    ASSERT_FALSE(keys.empty());
    const std::vector<IdealKey> ideal = IdealKeys(kSequence, keys.size());
    // The press is known only to come before the start, so this bound is one-sided.
    EXPECT_GE(keys[0].atUs - run.startPressUs, ideal[0].atUs - SteadyTimer::kEarlyToleranceMicroseconds)
        << "the first key comes one click wait after the start, not sooner";
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].code, ideal[i].code) << "key " << i;
        const int64_t errorUs = (keys[i].atUs - keys[0].atUs) - (ideal[i].atUs - ideal[0].atUs);
        EXPECT_LE(std::abs(errorUs), kScheduleToleranceUs) << "key " << i << " is " << errorUs << " us off";
    }
    EXPECT_LT(keys.back().atUs, run.stopPressUs + kStopGraceUs) << "a key came after the stop";
}

struct Scenario {
    const char* name;
    int games;          // stand-in games open, all titled "World of Warcraft"
    size_t pickedEntry; // entry 0 is the uppermost game
    bool hideToTray;    // "Свернуть" after setting up, before the hotkey
};

void PrintTo(const Scenario& c, std::ostream* out)
{
    *out << c.name;
}

// A player's whole run; the driver only clicks and types.
class EndToEnd : public ::testing::TestWithParam<Scenario>, protected KeyloomSession {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartKeyloomBesideGames(GetParam().games)); }

    void SetUpTheCycle()
    {
        SetField(ui::IdEdit1, std::wstring(std::begin(kSequence), std::end(kSequence) - 1));
        SetField(ui::IdSpinEdit1, std::to_wstring(kClickMs));
        SetField(ui::IdSpinEdit2, std::to_wstring(kSkipMs));
    }

    // Presses F1, lets `keys` of Keyloom's keys reach `game`, presses F1 again and
    // waits a quiet time.
    HotkeyRun StartAndStop(const StandInGame& game, size_t keys)
    {
        HotkeyRun run{Now(), 0};
        PressKey(VK_F1);
        EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return CountKeyDowns(game.Records(), run.startPressUs) >= keys; }))
            << "the game got fewer than " << keys << " keys";
        run.stopPressUs = Now();
        PressKey(VK_F1);
        PumpMessages(kQuietAfterStopMs);
        return run;
    }
};

TEST_P(EndToEnd, KeysReachOnlyThePickedGameOnScheduleFromTheFirstUntilStopped)
{
    const Scenario& c = GetParam();
    const std::vector<HWND> listed = GamesTopDown();
    std::vector<std::wstring> entries;
    for (HWND game : listed)
        entries.push_back(EntryFor(game));

    ASSERT_NO_FATAL_FAILURE(SetUpTheCycle());
    ClickButton(ui::IdDaxsq);
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return ListEntries(Control(ui::IdListBox1)) == entries; }))
        << "the list shows every game by its handle, the uppermost first";
    ASSERT_NO_FATAL_FAILURE(PickEntry(c.pickedEntry));
    if (c.hideToTray) {
        ClickButton(ui::IdButton2);
        ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return !IsWindowVisible(Form()); }));
    }
    // The user switches to the uppermost game; with two, that is the one not picked,
    // so keys that followed the focus would show.
    const HWND focused = listed[0];
    ASSERT_TRUE(ClickToFocus(focused));

    StandInGame& picked = GameOf(listed[c.pickedEntry]);
    const std::array<HotkeyRun, 2> runs = {StartAndStop(picked, kFirstRunKeys), StartAndStop(picked, kSecondRunKeys)};
    EXPECT_EQ(IsWindowVisible(Form()) != FALSE, !c.hideToTray) << "the hotkey leaves the window as it was";

    for (HWND window : listed) {
        StandInGame& game = GameOf(window);
        ASSERT_TRUE(game.Close());
        const std::vector<KeyMessage> records = game.Records();
        EXPECT_EQ(CountHotkeyReleases(records), window == focused ? 2 * runs.size() : 0) << "F1 releases";
        if (&game != &picked) {
            EXPECT_TRUE(KeyloomKeys(records, 0, INT64_MAX).empty()) << "a game not picked got keys";
        }
    }
    const std::vector<KeyMessage> records = picked.Records();
    EXPECT_TRUE(KeyloomKeys(records, 0, runs[0].startPressUs).empty()) << "keys before the start";
    ExpectRunFollowsTheSchedule(KeyloomKeys(records, runs[0].startPressUs, runs[1].startPressUs), runs[0]);
    ExpectRunFollowsTheSchedule(KeyloomKeys(records, runs[1].startPressUs, INT64_MAX), runs[1]);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EndToEnd,
                         ::testing::Values(Scenario{"OneGame", 1, 0, false},
                                           Scenario{"TwoGamesTheLowerPicked", 2, 1, false},
                                           Scenario{"HiddenInTheTray", 1, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keyloom::testing
