#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "OptionalAssertions.h"
#include "SimulatedLoop.h"

namespace keyloom::testing {
namespace {

class SteadyTimerTest : public ::testing::Test {
protected:
    // Delivers the pending wake-up `lateMicroseconds` after its due time.
    void FireAlarmLate(int64_t lateMicroseconds)
    {
        ASSERT_HAS_VALUE(alarm.due);
        clock.now = *alarm.due + lateMicroseconds;
        alarm.due.reset();
        timer.OnAlarm();
    }

    FakeClock clock;
    FakeAlarm alarm;
    std::vector<int64_t> ticks;
    // What each tick does; a test may give it more to do.
    std::function<void()> onTick = [this] { ticks.push_back(clock.now); };
    SteadyTimer timer{clock, alarm, [this] { onTick(); }};
};

TEST_F(SteadyTimerTest, LateWakeUpsDoNotAddUp)
{
    timer.SetInterval(10);
    timer.SetEnabled(true);
    for (int i = 0; i < 1000; ++i)
        FireAlarmLate(3000 + (i % 7) * 1000);  // 3..9 ms late, always under one interval
    ASSERT_EQ(ticks.size(), 1000u);
    EXPECT_EQ(ticks.back(), Ms(10'000) + 3000 + (999 % 7) * 1000) << "the 1000th tick is due at 10 s, not later";
    EXPECT_EQ(alarm.due, Ms(10'010));
}

// A handler that fails once leaves the timer on its grid, ticking as before.
TEST_F(SteadyTimerTest, AHandlerThatThrowsLeavesTheTimerTicking)
{
    onTick = [this] {
        ticks.push_back(clock.now);
        if (ticks.size() == 1)
            throw std::runtime_error("the first tick fails");
    };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    EXPECT_THROW(FireAlarmLate(0), std::runtime_error);
    ASSERT_TRUE(alarm.due) << "no next tick after the failing one";
    FireAlarmLate(0);
    EXPECT_EQ(ticks, (std::vector<int64_t>{Ms(10), Ms(20)}));
}

TEST_F(SteadyTimerTest, ATickAWholeIntervalLateFiresOnceAndRestartsTheGridFromThen)
{
    timer.SetInterval(10);
    timer.SetEnabled(true);
    FireAlarmLate(0);       // tick at 10 ms
    FireAlarmLate(Ms(35));  // due at 20 ms, comes at 55 ms
    EXPECT_EQ(ticks, (std::vector<int64_t>{Ms(10), Ms(55)}));
    EXPECT_EQ(alarm.due, Ms(65)) << "no catch-up ticks for 30, 40 and 50 ms";
}

TEST_F(SteadyTimerTest, AnIntervalChosenInsideATickCountsFromThatTicksDueTime)
{
    timer.SetInterval(50);
    timer.SetEnabled(true);
    onTick = [this] {
        ticks.push_back(clock.now);
        timer.SetInterval(120);
    };
    FireAlarmLate(4000);
    EXPECT_EQ(alarm.due, Ms(170));
}

TEST_F(SteadyTimerTest, EnablingStartsAFullIntervalFromThatMoment)
{
    timer.SetInterval(100);
    clock.now = Ms(1234);
    timer.SetEnabled(true);
    EXPECT_EQ(alarm.due, Ms(1334));
    clock.now = Ms(1300);
    timer.SetEnabled(true);
    EXPECT_EQ(alarm.due, Ms(1334)) << "enabling an enabled timer changes nothing";
}

TEST_F(SteadyTimerTest, IntervalChangesOutsideATick)
{
    timer.SetInterval(100);
    timer.SetEnabled(true);
    clock.now = Ms(40);
    timer.SetInterval(100);
    EXPECT_EQ(alarm.due, Ms(100)) << "the same interval changes nothing";
    timer.SetInterval(70);
    EXPECT_EQ(alarm.due, Ms(110)) << "a new interval restarts the countdown from now";
}

TEST_F(SteadyTimerTest, DisablingStopsTicksAndIgnoresAStaleWakeUp)
{
    timer.SetInterval(10);
    timer.SetEnabled(true);
    FireAlarmLate(0);
    timer.SetEnabled(false);
    EXPECT_FALSE(alarm.due);
    clock.now = Ms(100);
    timer.OnAlarm();  // one the platform had already queued
    EXPECT_EQ(ticks.size(), 1u);
}

TEST_F(SteadyTimerTest, AnEarlyWakeUpWaitsForTheDueTime)
{
    timer.SetInterval(10);
    timer.SetEnabled(true);
    clock.now = Ms(10) - SteadyTimer::kEarlyToleranceMicroseconds - 1;
    timer.OnAlarm();
    EXPECT_TRUE(ticks.empty());
    EXPECT_EQ(alarm.due, Ms(10));

    clock.now = Ms(10) - SteadyTimer::kEarlyToleranceMicroseconds;
    timer.OnAlarm();
    EXPECT_EQ(ticks.size(), 1u) << "within the platform's rounding it is due";
    EXPECT_EQ(alarm.due, Ms(20)) << "and the grid is kept";
}

// A step that waited past its tick sets the next wait from that tick's due time, not
// from now; a wait that has already passed by then is due at once.
TEST_F(SteadyTimerTest, AnIntervalSetFromTheLastTickCountsFromItsDueTime)
{
    timer.SetInterval(50);
    timer.SetEnabled(true);
    FireAlarmLate(0);  // the tick due at 50 passes
    clock.now = Ms(80);
    timer.SetIntervalFromLastTick(120);
    EXPECT_EQ(alarm.due, Ms(170));
    clock.now = Ms(190);
    timer.SetIntervalFromLastTick(120);
    EXPECT_EQ(alarm.due, Ms(170)) << "already due";
    FireAlarmLate(Ms(20));
    EXPECT_EQ(alarm.due, Ms(290)) << "the grid is kept";
}

TEST_F(SteadyTimerTest, AHandlerThatRestartsTheTimerKeepsItsNewDueTime)
{
    timer.SetInterval(10);
    timer.SetEnabled(true);
    onTick = [this] {
        timer.SetEnabled(false);
        timer.SetEnabled(true);
    };
    FireAlarmLate(2000);
    EXPECT_EQ(alarm.due, Ms(22));
}

}  // namespace
}  // namespace keyloom::testing
