#include <gtest/gtest.h>

#include "CaseNames.h"
#include "SimulatedLoop.h"

namespace keyloom::testing {
namespace {

constexpr std::nullopt_t Pause = std::nullopt;

struct WalkCase : NamedCase {
    std::string sequence;
    int click;
    int skip;
    int64_t runMs;
    std::vector<Step> expected;
};

class KeyCycleWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(KeyCycleWalk, DeliversEachStepOnSchedule)
{
    const WalkCase& c = GetParam();
    SimulatedLoop loop(c.click, c.skip);
    loop.fields.text = c.sequence;
    EXPECT_EQ(loop.RunFor(c.runMs), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyCycleWalk,
    ::testing::Values(
        // 1 at C, 2 at 2C, the pause at 2C+S, 3 at 3C+S, 1 again at 4C+S.
        WalkCase{"WorkedExample", "12 3", 50, 120, 560,
                 {{50, '1'}, {100, '2'}, {220, Pause}, {270, '3'},
                  {320, '1'}, {370, '2'}, {490, Pause}, {540, '3'}}},
        WalkCase{"OneCharacter", "7", 40, 300, 160, {{40, '7'}, {80, '7'}, {120, '7'}, {160, '7'}}},
        WalkCase{"OnlySpaces", "   ", 50, 120, 600,
                 {{50, Pause}, {170, Pause}, {290, Pause}, {340, Pause}, {460, Pause}, {580, Pause}}},
        WalkCase{"TrailingSpace", "1 ", 50, 120, 380, {{50, '1'}, {170, Pause}, {220, '1'}, {340, Pause}}},
        WalkCase{"LeadingSpace", " 1", 50, 120, 200, {{50, Pause}, {100, '1'}, {150, Pause}, {200, '1'}}},
        WalkCase{"InnerSpacesEachWaitTheSkip", "1  2", 10, 100, 230,
                 {{10, '1'}, {110, Pause}, {210, Pause}, {220, '2'}, {230, '1'}}},
        WalkCase{"CodesAreTheBytesUnchanged", "aZ\xE9", 10, 10, 30, {{10, 'a'}, {20, 'Z'}, {30, 0xE9}}},
        WalkCase{"EmptySequenceKeepsTimeAndSendsNothing", "", 25, 300, 100,
                 {{25, Pause}, {50, Pause}, {75, Pause}, {100, Pause}}}),
    CaseName());
// clang-format on

TEST(KeyCycleToggle, HotkeyStartsFromTheFieldsAndStopsAtOnce)
{
    SimulatedLoop loop(50, 120);
    loop.fields.text = "12 3";

    EXPECT_FALSE(loop.cycle.Running());
    loop.PressHotkey();
    EXPECT_TRUE(loop.cycle.Running());
    EXPECT_EQ(loop.cycle.Position(), 1);
    EXPECT_TRUE(loop.steps.empty()) << "no key is delivered at the start";

    loop.RunUntil(150);  // stop during the wait before the pause step
    loop.PressHotkey();
    EXPECT_FALSE(loop.cycle.Running());
    EXPECT_EQ(loop.cycle.Position(), 1);
    EXPECT_EQ(loop.cycle.Sequence(), "12 3") << "stopping keeps the sequence";
    EXPECT_FALSE(loop.alarm.due) << "a stopped cycle leaves no wake-up pending";
    EXPECT_EQ(loop.releases, 1) << "a stop lets go of a key still on its way";

    loop.RunUntil(1000);
    EXPECT_EQ(loop.steps, (std::vector<Step>{{50, '1'}, {100, '2'}}));

    // A new start takes the field's current text and begins at its first character.
    loop.PressHotkey("45");
    loop.RunUntil(1100);
    EXPECT_EQ(loop.steps, (std::vector<Step>{{50, '1'}, {100, '2'}, {1050, '4'}, {1100, '5'}}));
}

// An edit during a wait shapes the wait chosen at the next tick; the running
// sequence never changes.
struct EditCase : NamedCase {
    std::function<void(Fields&)> edit;
    std::vector<Step> expected;
};

class KeyCycleEditWhileRunning : public ::testing::TestWithParam<EditCase> {};

TEST_P(KeyCycleEditWhileRunning, TakesEffectFromTheNextWait)
{
    SimulatedLoop loop(50, 120);
    loop.fields.text = "12 3";
    loop.PressHotkey();
    loop.RunUntil(60);
    GetParam().edit(loop.fields);
    loop.PostWaits();
    loop.RunUntil(400);
    EXPECT_EQ(loop.steps, GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Fields, KeyCycleEditWhileRunning,
    ::testing::Values(
        EditCase{"ClickInterval", [](Fields& f) { f.click = 80; },
                 {{50, '1'}, {100, '2'}, {220, Pause}, {300, '3'}, {380, '1'}}},
        EditCase{"SkipInterval", [](Fields& f) { f.skip = 30; },
                 {{50, '1'}, {100, '2'}, {130, Pause}, {180, '3'}, {230, '1'}, {280, '2'}, {310, Pause},
                  {360, '3'}}},
        EditCase{"KeySequence", [](Fields& f) { f.text = "9"; },
                 {{50, '1'}, {100, '2'}, {220, Pause}, {270, '3'}, {320, '1'}, {370, '2'}}}),
    CaseName());
// clang-format on

// A target that refuses the keys (on Windows, a game running with higher rights)
// stops the cycle at its first key, and the program hears of it once per start; a
// pause before it refuses nothing.
TEST(KeyCycleRefused, TheFirstRefusedKeyStopsTheCycleAndIsToldOnce)
{
    SimulatedLoop loop(50, 120);
    loop.fields.text = " 1";
    loop.refusesKeys = Refusal::Other;
    loop.PressHotkey();
    loop.RunUntil(1000);
    EXPECT_FALSE(loop.cycle.Running());
    EXPECT_EQ(loop.cycle.Position(), 1);
    EXPECT_FALSE(loop.alarm.due) << "a cycle stopped by a refusal leaves no wake-up pending";
    EXPECT_EQ(loop.steps, (std::vector<Step>{{50, Pause}, {100, '1'}}));
    EXPECT_EQ(loop.events.told, (std::vector<std::string>{"started", "stopped", "refused"}));

    loop.PressHotkey();
    loop.RunUntil(2000);
    EXPECT_EQ(loop.events.told,
              (std::vector<std::string>{"started", "stopped", "refused", "started", "stopped", "refused"}))
        << "a new start tries again";
}

TEST(KeyCycleToggle, TellsEachStartAndStop)
{
    SimulatedLoop loop;
    loop.PressHotkey();
    loop.RunUntil(600);
    loop.PressHotkey();
    EXPECT_EQ(loop.events.told, (std::vector<std::string>{"started", "stopped"}));
}

// A step that fails, as when memory runs out remembering the key it sent, stops the
// cycle and lets the failure through to the loop that ran the tick; the hotkey then
// starts the cycle as ever.
TEST(KeyCycleFailure, AFailingStepStopsTheCycleAndTheHotkeyStartsItAgain)
{
    SimulatedLoop loop(50);
    loop.fields.text = "12";
    loop.PressHotkey();
    loop.failsToRemember = true;
    EXPECT_THROW(loop.RunUntil(60), std::bad_alloc);
    EXPECT_FALSE(loop.cycle.Running());
    EXPECT_FALSE(loop.alarm.due) << "a cycle stopped by a failure leaves no wake-up pending";
    EXPECT_EQ(loop.events.told, (std::vector<std::string>{"started", "stopped"}));

    loop.failsToRemember = false;
    loop.PressHotkey();
    loop.RunUntil(200);
    EXPECT_EQ(loop.steps, (std::vector<Step>{{50, '1'}, {100, '1'}, {150, '2'}, {200, '1'}}));
}

// A key step whose target is still busy with the key before waits: the position
// stays and ticks meanwhile change nothing; it goes the moment the target is ready,
// and the next tick is due one wait after the last tick that passed. Pauses never wait.
struct WaitCase : NamedCase {
    std::string sequence;
    int click;
    int skip;
    int64_t busyFromMs;
    int64_t readyAtMs;
    int64_t runMs;
    std::vector<Step> expected;
};

class KeyCycleWaitsForTheTarget : public ::testing::TestWithParam<WaitCase> {};

TEST_P(KeyCycleWaitsForTheTarget, KeepsEveryKeyInOrder)
{
    const WaitCase& c = GetParam();
    SimulatedLoop loop(c.click, c.skip);
    loop.PressHotkey(c.sequence);
    loop.RunUntil(c.busyFromMs);
    loop.targetBusy = true;
    loop.TargetReadyAt(c.readyAtMs);
    loop.RunUntil(c.runMs);
    EXPECT_EQ(loop.steps, c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Targets, KeyCycleWaitsForTheTarget,
    ::testing::Values(
        // '2' is due at 100 and goes at 130; the pause after it is due 120 after 100.
        WaitCase{"KeyGoesWhenTheTargetIsReady", "12 3", 50, 120, 60, 130, 400,
                 {{50, '1'}, {130, '2'}, {220, Pause}, {270, '3'}, {320, '1'}, {370, '2'}}},
        // The ticks at 100 and 150 pass; the pause is due 120 after 150.
        WaitCase{"TicksWhileTheKeyWaitsChangeNothing", "12 3", 50, 120, 60, 175, 400,
                 {{50, '1'}, {175, '2'}, {270, Pause}, {320, '3'}, {370, '1'}}},
        // A key ready just after its tick goes a moment late, not a whole wait late.
        WaitCase{"ReadyJustAfterTheTick", "12", 50, 120, 60, 101, 200,
                 {{50, '1'}, {101, '2'}, {150, '1'}, {200, '2'}}},
        WaitCase{"PausesNeverWait", "1 2", 50, 100, 60, 400, 460,
                 {{50, '1'}, {150, Pause}, {400, '2'}, {450, '1'}}}),
    CaseName());
// clang-format on

// "12" at a click wait of 50: the target stays busy after the first key, so the "2"
// due at 100 waits.
class KeyCycleKeyWaiting : public ::testing::Test {
protected:
    void SetUp() override
    {
        loop.PressHotkey("12");
        loop.RunUntil(60);
        loop.targetBusy = true;
        loop.RunUntil(120);
        ASSERT_TRUE(loop.cycle.KeyWaiting());
    }

    SimulatedLoop loop{50};
};

// F1 while a key waits drops it; the target's report later sends nothing. A start
// while the target is still busy sends nothing until it is ready: the first tick
// comes one click wait after F1, and its key waits there.
TEST_F(KeyCycleKeyWaiting, AStopDropsItAndAStartWaitsForTheTarget)
{
    loop.PressHotkey("12");
    EXPECT_FALSE(loop.cycle.KeyWaiting());
    EXPECT_EQ(loop.releases, 1);

    loop.RunUntil(200);
    loop.PressHotkey("34");
    loop.RunUntil(260);
    EXPECT_TRUE(loop.cycle.KeyWaiting()) << "the first key waits for the target";
    loop.TargetReadyAt(290);
    loop.RunUntil(350);
    EXPECT_EQ(loop.steps, (std::vector<Step>{{50, '1'}, {290, '3'}, {300, '4'}, {350, '3'}}));
}

// Picked while a key waits for the old target, a new target that is free takes the
// key at once; one that turns out to refuse the keys as it is asked stops the cycle
// without a key.
TEST_F(KeyCycleKeyWaiting, AnotherTargetTakesItOrRefusesIt)
{
    loop.targetBusy = false;
    loop.TargetChangedAt(120);
    EXPECT_EQ(loop.steps, (std::vector<Step>{{50, '1'}, {120, '2'}}));
    EXPECT_TRUE(loop.cycle.Running());

    loop.targetBusy = true;
    loop.RunUntil(160);
    ASSERT_TRUE(loop.cycle.KeyWaiting());
    loop.refusesWhenAsked = Refusal::HigherRights;
    loop.TargetChangedAt(170);
    EXPECT_FALSE(loop.cycle.Running());
    EXPECT_EQ(loop.steps, (std::vector<Step>{{50, '1'}, {120, '2'}})) << "a key went to a refusing target";
    EXPECT_EQ(loop.events.told, (std::vector<std::string>{"started", "stopped", "refused: higher rights"}));
}

// A refusal found as a tick asks whether the target is busy stops the cycle at that
// tick: no key is pressed, and no tick follows.
TEST(KeyCycleRefused, ARefusalFoundAtATickTakesNoStep)
{
    SimulatedLoop loop;
    loop.fields.text = "12";
    loop.PressHotkey();
    loop.RunUntil(500);
    loop.refusesWhenAsked = Refusal::Other;
    loop.RunUntil(3000);
    EXPECT_EQ(loop.steps, (std::vector<Step>{{500, '1'}}));
    EXPECT_FALSE(loop.cycle.Running());
    EXPECT_FALSE(loop.alarm.due);
    EXPECT_EQ(loop.events.told, (std::vector<std::string>{"started", "stopped", "refused"}));
}

struct ClampCase {
    int fieldValue;
    int64_t waitMs;
};

class KeyCycleIntervalBounds : public ::testing::TestWithParam<ClampCase> {};

TEST_P(KeyCycleIntervalBounds, AFieldOutsideTheRangeIsReadAsTheNearerBound)
{
    SimulatedLoop loop(GetParam().fieldValue, GetParam().fieldValue);
    loop.fields.text = "1 ";
    const int64_t wait = GetParam().waitMs;
    EXPECT_EQ(loop.RunFor(3 * wait), (std::vector<Step>{{wait, '1'}, {2 * wait, Pause}, {3 * wait, '1'}}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, KeyCycleIntervalBounds,
                         ::testing::Values(ClampCase{0, 10}, ClampCase{-5, 10}, ClampCase{9, 10},
                                           ClampCase{10, 10}, ClampCase{20000, 20000},
                                           ClampCase{20001, 20000}, ClampCase{-2147483647 - 1, 10}));
// clang-format on

TEST(KeyCycleToggle, StartCycleClampsTheIntervalItIsGiven)
{
    SimulatedLoop loop(30);
    loop.cycle.StartCycle(0, "5");
    EXPECT_EQ(loop.timer.Interval(), 10u);
    loop.RunUntil(40);
    EXPECT_EQ(loop.steps, (std::vector<Step>{{10, '5'}, {40, '5'}}));
}

}  // namespace
}  // namespace keyloom::testing
