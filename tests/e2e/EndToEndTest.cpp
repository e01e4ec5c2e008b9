#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "KeyloomSession.h"
#include "RealInput.h"
#include "Waits.h"

namespace keyloom::testing {
namespace {

// The first run stops right after a '2' (five passes and "12"), in the middle of a
// pass, so a second start that carried on would begin with '3', not '1'.
constexpr size_t kFirstRunKeys = 17;
constexpr size_t kSecondRunKeys = 3;

struct Scenario : NamedCase {
    int games;           // stand-in games open, all titled "World of Warcraft"
    size_t pickedEntry;  // entry 0 is the uppermost game
    bool hideToTray;     // "Свернуть" after setting up, before the hotkey
};

// A player's whole run; the driver only clicks and types.
class EndToEnd : public ::testing::TestWithParam<Scenario>, protected KeyloomSession {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartKeyloomBesideGames(GetParam().games)); }
};

TEST_P(EndToEnd, KeysReachOnlyThePickedGameOnScheduleFromTheFirstUntilStopped)
{
    const Scenario& c = GetParam();
    const std::vector<HWND> listed = GamesTopDown();
    std::vector<std::wstring> entries;
    for (HWND game : listed)
        entries.push_back(EntryFor(game));

    ASSERT_NO_FATAL_FAILURE(EnterCycle(kPlayersCycle));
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
    const std::array<HotkeyRun, 2> runs = {RunUntilKeys(picked, kFirstRunKeys), RunUntilKeys(picked, kSecondRunKeys)};
    EXPECT_EQ(IsWindowVisible(Form()) != FALSE, !c.hideToTray) << "the hotkey leaves the window as it was";

    for (HWND window : listed) {
        StandInGame& game = GameOf(window);
        ASSERT_TRUE(game.Close());
        const std::vector<KeyMessage> records = game.Records();
        EXPECT_EQ(CountHotkeyReleases(records), window == focused ? 2 * runs.size() : 0) << "F1 releases";
        if (&game != &picked) {
            EXPECT_TRUE(KeyloomKeys(records).empty()) << "a game not picked got keys";
        }
    }
    const std::vector<KeyMessage> records = picked.Records();
    EXPECT_TRUE(KeyloomKeys(records, 0, runs[0].startPressUs).empty()) << "keys before the start";
    ExpectRunFollowsTheSchedule(KeyloomKeys(records, runs[0].startPressUs, runs[1].startPressUs), runs[0]);
    ExpectRunFollowsTheSchedule(KeyloomKeys(records, runs[1].startPressUs), runs[1]);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EndToEnd,
                         ::testing::Values(Scenario{"OneGame", 1, 0, false},
                                           Scenario{"TwoGamesTheLowerPicked", 2, 1, false},
                                           Scenario{"HiddenInTheTray", 1, 0, true}),
                         CaseName());

}  // namespace
}  // namespace keyloom::testing
