#include "CycleSchedule.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "SteadyTimer.h"

namespace keyloom::testing {

std::vector<IdealKey> IdealKeys(const CycleSettings& cycle, size_t count)
{
    std::vector<IdealKey> keys;
    int64_t at = 0;
    for (size_t step = 0; keys.size() < count; ++step) {
        const size_t position = step % cycle.sequence.size();
        const bool pause = cycle.sequence[position] == ' ';
        at += (position > 0 && pause) ? cycle.skipMs * 1000 : cycle.clickMs * 1000;
        if (!pause)
            keys.push_back({static_cast<WPARAM>(cycle.sequence[position]), at});
    }
    return keys;
}

void ExpectRunFollowsTheSchedule(const std::vector<DeliveredKey>& keys, const HotkeyRun& run,
                                 const CycleSettings& cycle)
{
    ASSERT_FALSE(keys.empty());
    const std::vector<IdealKey> ideal = IdealKeys(cycle, keys.size());
    // The press comes before Keyloom starts the cycle, so the first key can only be
    // later than one click wait after it, never sooner; later by no more than any
    // other key strays from its place.
    const int64_t firstAfterPressUs = keys[0].atUs - run.startPressUs;
    EXPECT_GE(firstAfterPressUs, ideal[0].atUs - SteadyTimer::kEarlyToleranceMicroseconds)
        << "the first key comes one click wait after the start, not sooner";
    EXPECT_LE(firstAfterPressUs - ideal[0].atUs, kScheduleToleranceUs)
        << "the first key came " << firstAfterPressUs << " us after the hotkey was pressed";
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].code, ideal[i].code) << "key " << i;
        const int64_t errorUs = (keys[i].atUs - keys[0].atUs) - (ideal[i].atUs - ideal[0].atUs);
        EXPECT_LE(std::abs(errorUs), kScheduleToleranceUs) << "key " << i << " is " << errorUs << " us off";
    }
    EXPECT_LT(keys.back().atUs, run.stopPressUs + kStopGraceUs) << "a key came after the stop";
}

}  // namespace keyloom::testing
