#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace keyloom::testing {

// After F1 stops the cycle, the tests wait a quiet time and expect no key from the
// grace on: a key may already be on its way when the press is handled, but a cycle
// that ran on would send one at least every click + skip wait (at most 170 ms here)
// within the quiet time.
inline constexpr int64_t kStopGraceUs = 100'000;
inline constexpr DWORD kQuietAfterStopMs = 300;

// A key as Keyloom sends it: WM_KEYDOWN then WM_KEYUP of one code, lParam 0.
struct DeliveredKey {
    WPARAM code;
    int64_t atUs;  // the key-down's arrival
};

// What the user sets up: a sequence with a pause, and the two waits.
struct CycleSettings {
    std::string_view sequence;
    int clickMs;
    int skipMs;
};
inline constexpr CycleSettings kPlayersCycle = {"12 3", 50, 120};

// Key arrival times are compared with the ideal schedule counted from the first key.
// Keyloom keeps to it within a few ms here (6 ms at most over nine runs), but the
// machine is shared and single wake-ups of either program can be 15-50 ms late.
// 40 ms still tells a pause of the click wait (50 ms) from one of the skip wait
// (120 ms), and catches any wait missed or taken twice.
inline constexpr int64_t kScheduleToleranceUs = 40'000;

struct IdealKey {
    WPARAM code;
    int64_t atUs;  // after the start
};

// The cycle's schedule: the first key one click wait after the start; the wait
// before a space is the skip wait, every other wait (also the one before a pass
// that begins with a space) the click wait; a space sends nothing.
std::vector<IdealKey> IdealKeys(const CycleSettings& cycle, size_t count);

// One start-stop run as the driver made it, with the times it pressed the hotkey:
// each taken just before SendInput injected the press.
struct HotkeyRun {
    int64_t startPressUs;
    int64_t stopPressUs;
};

// The run's keys follow the schedule: the first one click wait after the start
// press, the others each on the grid counted from the first, all in the
// sequence's order, and none after the stop's grace.
void ExpectRunFollowsTheSchedule(const std::vector<DeliveredKey>& keys, const HotkeyRun& run,
                                 const CycleSettings& cycle = kPlayersCycle);

}  // namespace keyloom::testing
