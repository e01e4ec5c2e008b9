#include "CycleSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "Quantiles.h"
#include "SteadyTimer.h"

namespace keyloom::testing {

namespace {

// A tick may come this much before its due time.
constexpr int64_t kEarlyUs = SteadyTimer::kEarlyToleranceMicroseconds;

// A key handled in the frame that began at `frameUs`, after the one at
// `previousFrameUs`: how many frames later than the first that began after `dueUs`.
int64_t FramesLate(const DeliveredKey& key, int64_t dueUs, int64_t frameUs)
{
    return key.previousFrameUs < dueUs ? 0 : 1 + (key.previousFrameUs - dueUs) / frameUs;
}

FramedRun PlaceOnGrid(const std::vector<DeliveredKey>& keys, const std::vector<IdealKey>& ideal, int64_t originUs,
                      const HotkeyRun& run, int64_t frameUs)
{
    FramedRun placed;
    for (size_t i = 0; i < keys.size(); ++i) {
        const int64_t dueUs = originUs + ideal[i].atUs;
        placed.inOrder = placed.inOrder && keys[i].code == ideal[i].code;
        placed.framesLate.push_back(FramesLate(keys[i], dueUs, frameUs));
    }
    // The origin is fitted within kLongestHotkeyTakeUs: a key due closer to the stop
    // than that may have been due after it.
    for (const IdealKey& due : ideal)
        placed.keysDue += originUs + due.atUs < run.stopPressUs - kLongestHotkeyTakeUs;
    return placed;
}

}  // namespace

size_t InFirstFrame(const FramedRun& placed)
{
    return static_cast<size_t>(std::ranges::count(placed.framesLate, 0));
}

FramedRun PlaceInFrames(const std::vector<DeliveredKey>& keys, const HotkeyRun& run, const CycleSettings& cycle,
                        int64_t frameUs)
{
    // Each key comes at least a click wait after the one before.
    const int64_t spanUs = run.stopPressUs - run.startPressUs + kLongestHotkeyTakeUs;
    const size_t count = std::max(keys.size(), static_cast<size_t>(spanUs / (cycle.clickMs * 1000)) + 1);
    const std::vector<IdealKey> ideal = IdealKeys(cycle, count);
    // Ideal times count from the start; the first key is due one click wait later.
    FramedRun best;
    bool placed = false;
    for (int64_t originUs = run.startPressUs; originUs <= run.startPressUs + kLongestHotkeyTakeUs; originUs += 250) {
        FramedRun onGrid = PlaceOnGrid(keys, ideal, originUs, run, frameUs);
        if (!placed || InFirstFrame(onGrid) > InFirstFrame(best))
            best = std::move(onGrid);
        placed = true;
    }
    // The press comes before Keyloom takes it: no key is due sooner after it.
    for (size_t i = 0; i < keys.size(); ++i)
        best.early.push_back(keys[i].atUs < run.startPressUs + ideal[i].atUs - kEarlyUs);
    return best;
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
    EXPECT_LT(keys.back().atUs, run.stopPressUs + kStopGraceUs) << "a key came after the stop";

    // How late each key came after its place on the grid counted from the press, and
    // how far that strays from the run's median: a stall of the first key does not
    // put the others off.
    std::vector<int64_t> offsets;
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].code, ideal[i].code) << "key " << i;
        offsets.push_back(keys[i].atUs - run.startPressUs - ideal[i].atUs);
    }
    const int64_t medianOffsetUs = Median(offsets);
    std::vector<int64_t> strays;
    std::vector<std::string> offPlace;
    for (size_t i = 0; i < keys.size(); ++i) {
        const int64_t strayUs = offsets[i] - medianOffsetUs;
        strays.push_back(std::abs(strayUs));
        if (strays.back() > kScheduleToleranceUs)
            offPlace.push_back("key " + std::to_string(i) + ": " + std::to_string(strayUs) + " us");
    }
    EXPECT_LE(offPlace.size() * kKeysPerStrayKey, keys.size())
        << "keys off their place by more than " << kScheduleToleranceUs
        << " us: " << ::testing::PrintToString(offPlace);
    EXPECT_LE(Median(strays), kMedianScheduleStrayUs) << "the keys' median stray from their grid, us";
    // The offsets share how long Keyloom took the press, which a loaded machine
    // stretches: the keys that came soonest tell how late the ticks came.
    EXPECT_LT(Quantile(offsets, 0.25), kSoonestKeysLateUs)
        << "even the quarter of the keys that came soonest came this late after their place";
}

}  // namespace keyloom::testing
