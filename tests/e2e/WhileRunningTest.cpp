#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "HotkeyProbe.h"
#include "KeyloomSession.h"
#include "OtherProgramInput.h"
#include "RealInput.h"
#include "TrayProbe.h"
#include "Waits.h"

namespace keyloom::testing {
namespace {

// Keys a game gets from the start before the user does anything else (clicks, or
// stops the cycle), and after a click: each more than a pass of the sequence, its
// pause included.
constexpr size_t kKeysBefore = 4;
constexpr size_t kKeysAfter = 5;

// The hotkey choices are F1..F9, in this order.
constexpr size_t ChoiceOf(WORD key)
{
    return key - VK_F1;
}

// Keyloom set up with the player's cycle, driven with real input only.
class Running : public ::testing::Test, protected KeyloomSession {
protected:
    StandInGame& Uppermost() const { return GameOf(GamesTopDown().front()); }

    // Waits until `count` of Keyloom's keys reached `game` from `fromUs` on.
    static bool AwaitKeys(const StandInGame& game, int64_t fromUs, size_t count)
    {
        return PumpUntil(kReactionTimeoutMs, [&] { return CountKeyDowns(game.Records(), fromUs) >= count; });
    }

    // Clicks "Применить" and waits until Keyloom has handled the click: the press
    // gave the button the focus, and the release, whose handler registers the key,
    // left it no longer pushed. Asking whether a key is free before then would hold
    // that key for a moment and could make the registration fail.
    void ClickApply()
    {
        const HWND button = Control(ui::IdButonon);
        ClickWindow(button);
        ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] {
            return FocusOf(button) == button && !(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
        })) << "Keyloom did not take the click on \"Применить\"";
    }

    // `key` starts the cycle in the uppermost game, on schedule, and stops it again.
    void ExpectHotkeyToggles(WORD key)
    {
        const StandInGame& game = Uppermost();
        const HotkeyRun run = RunUntilKeys(game, kKeysBefore, key);
        ExpectRunFollowsTheSchedule(KeyloomKeys(game.Records(), run.startPressUs), run);
    }

    // `key` starts nothing: no key comes within a time in which a cycle would have
    // sent several.
    void ExpectHotkeyStartsNothing(WORD key)
    {
        const int64_t pressUs = PressHotkey(key);
        PumpMessages(kQuietAfterStopMs);
        EXPECT_TRUE(KeyloomKeys(Uppermost().Records(), pressUs).empty())
            << "F" << key - VK_F1 + 1 << " started the cycle";
    }
};

// Something the user does in Keyloom's window while the cycle runs.
struct ActionWhileRunning : NamedCase {
    void (*apply)(class CycleRunsOn&);
    WORD hotkeyAfter;  // the hotkey once it is done
};

class CycleRunsOn : public Running, public ::testing::WithParamInterface<ActionWhileRunning> {
public:
    static void Apply(CycleRunsOn& test) { test.ClickApply(); }

    static void PickF2WithTheMouse(CycleRunsOn& test)
    {
        ASSERT_NO_FATAL_FAILURE(test.PickHotkey(ChoiceOf(VK_F2)));
        EXPECT_FALSE(HotkeyIsFree(VK_F2)) << "Keyloom did not take F2";
    }

    // The list is filled afresh, with no entry selected; the game stays the target.
    static void Refresh(CycleRunsOn& test)
    {
        const HWND list = test.Control(ui::IdListBox1);
        test.ClickButton(ui::IdDaxsq);
        ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == LB_ERR; }));
        EXPECT_EQ(ListEntries(list), std::vector{EntryFor(test.Uppermost().Window())});
    }

    // The system's move loop runs while the caption is held; the window goes and
    // comes back.
    static void DragTheWindowBothWays(CycleRunsOn& test)
    {
        EXPECT_TRUE(DragByCaption(test.Form(), {12, 6}, 10)) << "the window did not come back where it was";
    }

    // "Свернуть", then a double click on the icon.
    static void HideToTheTrayAndBack(CycleRunsOn& test)
    {
        test.ClickButton(ui::IdButton2);
        ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return !IsWindowVisible(test.Form()); }));
        PumpMessages(200);
        ClickAt(TrayIconSlot(), true);
        ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return IsWindowVisible(test.Form()) != FALSE; }))
            << "a double click on the icon did not bring the window back";
    }

    // The box runs a modal loop of its own, in place of Keyloom's message loop.
    static void OpenInfoAndCloseIt(CycleRunsOn& test)
    {
        const HWND box = OpenInfoBox(test.Form());
        ASSERT_NE(box, nullptr) << "no Info box";
        EXPECT_TRUE(AwaitKeys(test.Uppermost(), Now(), kKeysAfter)) << "keys stopped while the Info box was open";
        EXPECT_EQ(DialogOf(test.Form()), box) << "the Info box was to stay open meanwhile";
        ASSERT_TRUE(CloseBox(box)) << "the Info box did not close";
    }
};

TEST_P(CycleRunsOn, KeysComeOnScheduleBeforeAndAfterUntilStopped)
{
    const ActionWhileRunning& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(kPlayersCycle));
    StandInGame& game = Uppermost();
    HotkeyRun run{StartAndAwait(game, kKeysBefore), 0};

    ASSERT_NO_FATAL_FAILURE(c.apply(*this));
    const int64_t doneUs = Now();
    EXPECT_TRUE(AwaitKeys(game, doneUs, kKeysAfter)) << "keys stopped";
    run.stopPressUs = StopAndExpectQuiet(game, c.hotkeyAfter);
    ASSERT_TRUE(game.Close());

    // One run from the start press to the stop: the cycle was not stopped, restarted
    // from the first key or moved off its grid in between.
    ExpectRunFollowsTheSchedule(KeyloomKeys(game.Records(), run.startPressUs), run);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, CycleRunsOn,
    ::testing::Values(ActionWhileRunning{"Apply", &CycleRunsOn::Apply, VK_F1},
                      // The dropped list tracks the mouse in a loop of its own.
                      ActionWhileRunning{"AnotherHotkeyPicked", &CycleRunsOn::PickF2WithTheMouse, VK_F2},
                      ActionWhileRunning{"Refresh", &CycleRunsOn::Refresh, VK_F1},
                      ActionWhileRunning{"Info", &CycleRunsOn::OpenInfoAndCloseIt, VK_F1},
                      ActionWhileRunning{"WindowDragged", &CycleRunsOn::DragTheWindowBothWays, VK_F1},
                      ActionWhileRunning{"HiddenToTheTrayAndBack", &CycleRunsOn::HideToTheTrayAndBack, VK_F1}),
    CaseName());

// The keys go to the game picked last from the next tick on: the first game gets at
// most the key a tick was already sending as the entry was clicked, and the two
// games' keys together make one run on one grid, in the sequence's order.
TEST_F(Running, AnotherGamePickedGetsTheKeysFromTheNextTick)
{
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(kPlayersCycle, 2));
    StandInGame& first = Uppermost();
    StandInGame& second = GameOf(GamesTopDown()[1]);
    HotkeyRun run{StartAndAwait(first, kKeysBefore), 0};

    // The press picks the entry; the click is timed from its injection.
    const HWND list = Control(ui::IdListBox1);
    const POINT entry = ListEntryPoint(list, 1);
    const int64_t clickUs = Now();
    HoldMouseButton(entry, true);
    HoldMouseButton(entry, false);
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == 1; }));
    EXPECT_TRUE(AwaitKeys(second, clickUs, kKeysAfter)) << "the game picked got no keys";
    run.stopPressUs = StopAndExpectQuiet(second);
    ASSERT_TRUE(first.Close());
    ASSERT_TRUE(second.Close());

    const std::vector<DeliveredKey> toFirst = KeyloomKeys(first.Records(), run.startPressUs);
    const std::vector<DeliveredKey> toSecond = KeyloomKeys(second.Records(), run.startPressUs);
    ASSERT_FALSE(toSecond.empty());
    EXPECT_LE(std::ranges::count_if(toFirst, [&](const DeliveredKey& k) { return k.atUs >= clickUs; }), 1)
        << "the game picked first got keys after the other was picked";
    EXPECT_GE(toSecond.front().atUs, clickUs) << "the game picked second got keys before it was picked";
    std::vector<DeliveredKey> all = toFirst;
    all.insert(all.end(), toSecond.begin(), toSecond.end());
    std::ranges::sort(all, {}, &DeliveredKey::atUs);
    ExpectRunFollowsTheSchedule(all, run);
}

// A selection in the drop-down, not typed text, changes the hotkey.
TEST_F(Running, AHotkeyPickedWithTheMouseTogglesTheCycleAndF1NoLonger)
{
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(kPlayersCycle));
    ASSERT_NO_FATAL_FAILURE(PickHotkey(ChoiceOf(VK_F3)));
    EXPECT_TRUE(HotkeyIsFree(VK_F1)) << "Keyloom still holds F1";
    ExpectHotkeyToggles(VK_F3);
    ExpectHotkeyStartsNothing(VK_F1);
}

// Picking a key another program holds is told in a box and keeps F1 the hotkey, which
// the choice shows again; once that program frees the key, picking it takes it.
TEST_F(Running, AKeyHeldElsewhereIsToldAndLeavesF1UntilPickedOnceFreed)
{
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(kPlayersCycle));
    HeldHotkey other(VK_F3);
    ASSERT_TRUE(other.Held());
    const HWND combo = Control(ui::IdComboBox1);
    ASSERT_TRUE(ClickComboItem(combo, ChoiceOf(VK_F3)));
    ASSERT_NO_FATAL_FAILURE(keyloom_->CloseTakenKeyBox(L"F3"));
    EXPECT_EQ(TextOf(combo), L"F1");
    ExpectHotkeyToggles(VK_F1);

    other.Free();
    ASSERT_NO_FATAL_FAILURE(PickHotkey(ChoiceOf(VK_F3)));
    ExpectHotkeyToggles(VK_F3);
    ExpectHotkeyStartsNothing(VK_F1);
}

}  // namespace
}  // namespace keyloom::testing
