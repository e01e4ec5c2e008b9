#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <vector>

#include "PerformanceClock.h"
#include "SteadyTimer.h"
#include "TickAlarm.h"

namespace keyloom::testing {
namespace {

using desktop::TickAlarm;

// The performance counter, read `lagUs` behind.
class LaggingClock final : public Clock {
public:
    int64_t NowMicroseconds() const override { return counter_.NowMicroseconds() - lagUs; }
    std::atomic<int64_t> lagUs{0};

private:
    desktop::PerformanceClock counter_;
};

TEST(TickAlarm, IsAHighResolutionTimerWhereTheSystemHasOne)
{
    const desktop::PerformanceClock clock;
    EXPECT_TRUE(TickAlarm(clock).HighResolution());
    EXPECT_FALSE(TickAlarm(clock, TickAlarm::Kind::Plain).HighResolution());
}

// A plain waitable timer may go off up to a clock tick before its due time. Such a
// signal is not dropped: the timer is armed again for the due time, and the tick comes
// then. The clock here falls 5 ms behind after the arming, so the timer goes off 5 ms
// before the due time as the clock reads it.
TEST(TickAlarm, AnEarlySignalOfAPlainTimerIsArmedAgainForTheDueTime)
{
    constexpr int64_t kEarlyUs = 5000;
    static_assert(kEarlyUs > SteadyTimer::kEarlyToleranceMicroseconds);
    LaggingClock clock;
    TickAlarm alarm(clock, TickAlarm::Kind::Plain);
    std::vector<int64_t> ticks;
    SteadyTimer timer(clock, alarm, [&] {
        ticks.push_back(clock.NowMicroseconds());
        timer.SetEnabled(false);
    });
    const int64_t dueUs = clock.NowMicroseconds() + 50'000;
    timer.SetInterval(50);
    timer.SetEnabled(true);
    clock.lagUs = kEarlyUs;

    int signals = 0;
    // As the key thread's loop takes the timer's signals.
    while (ticks.empty() && WaitForSingleObject(alarm.WaitHandle(), 2000) == WAIT_OBJECT_0) {
        ++signals;
        if (alarm.TakeSignal())
            timer.OnAlarm();
    }
    ASSERT_EQ(ticks.size(), 1u) << "the early signal was dropped, and the tick with it";
    EXPECT_EQ(signals, 2);
    EXPECT_GE(ticks[0], dueUs - SteadyTimer::kEarlyToleranceMicroseconds);
}

class SetClock final : public Clock {
public:
    int64_t NowMicroseconds() const override { return now; }
    int64_t now = 0;
};

// Wake-ups that come a steady amount late teach the alarm to wake that much early,
// never more than SteadyTimer takes as due; one stall of the machine barely moves it.
TEST(TickAlarm, LearnsASteadyLatenessWithinWhatCountsAsDue)
{
    SetClock clock;
    TickAlarm alarm(clock);
    const auto wakeLate = [&](int64_t lateUs) {
        clock.now += 10'000;
        const int64_t wakeAtUs = clock.now - alarm.LeadMicroseconds();
        alarm.ArmAt(clock.now);
        clock.now = wakeAtUs + lateUs;
        ASSERT_TRUE(alarm.TakeSignal());
    };
    for (int i = 0; i < 100; ++i)
        wakeLate(700);
    EXPECT_NEAR(static_cast<double>(alarm.LeadMicroseconds()), 700.0, 10.0);
    wakeLate(30'000);
    EXPECT_LE(alarm.LeadMicroseconds(), TickAlarm::kMaxLeadMicroseconds);
    for (int i = 0; i < 100; ++i)
        wakeLate(5'000);
    EXPECT_NEAR(static_cast<double>(alarm.LeadMicroseconds()), TickAlarm::kMaxLeadMicroseconds, 10.0);
    EXPECT_LE(alarm.LeadMicroseconds(), TickAlarm::kMaxLeadMicroseconds);
    static_assert(TickAlarm::kMaxLeadMicroseconds < SteadyTimer::kEarlyToleranceMicroseconds);
    alarm.Cancel();
}

// A signal left from an arming that was cancelled since is no wake-up.
TEST(TickAlarm, ASignalAfterACancelIsNoWakeUp)
{
    const desktop::PerformanceClock clock;
    TickAlarm alarm(clock);
    alarm.ArmAt(clock.NowMicroseconds());
    ASSERT_EQ(WaitForSingleObject(alarm.WaitHandle(), 2000), WAIT_OBJECT_0);
    alarm.Cancel();
    EXPECT_FALSE(alarm.TakeSignal());
}

}  // namespace
}  // namespace keyloom::testing
