#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "IdealSchedule.h"
#include "KeyRecords.h"

namespace keyloom::testing {

// After F1 stops the cycle, the tests wait a quiet time and expect no key from the
// grace on: a key may already be on its way when the press is handled, but a cycle
// that ran on would send one at least every click + skip wait (at most 170 ms here)
// within the quiet time.
inline constexpr int64_t kStopGraceUs = 100'000;
inline constexpr DWORD kQuietAfterStopMs = 300;

inline constexpr CycleSettings kPlayersCycle = {"12 3", 50, 120};

// Key arrival times are compared with the ideal schedule, around the run's median offset.
// Keyloom keeps to it within a few ms here (6 ms at most over nine runs), but the
// machine is shared and single wake-ups of either program can be 15-50 ms late.
// 40 ms still tells a pause of the click wait (50 ms) from one of the skip wait
// (120 ms), and catches any wait missed or taken twice.
inline constexpr int64_t kScheduleToleranceUs = 40'000;
// A stall of the machine puts one key off its place and the timer takes the next
// back onto its grid; a wait missed or taken twice puts every key after it off. So
// one key in this many may be off by more than the tolerance.
inline constexpr size_t kKeysPerStrayKey = 10;
// The keys' offsets from the schedule keep to their median within about a millisecond
// here; single stalls do not move a median. On a host that emulates 32-bit code, with
// builds running beside at the lowest priority, up to 2.6 ms. Ticks at the platform's
// default timer resolution (15.6 ms, with the high-resolution timer lost) stray from
// it by about 4 ms in the median, and an alarm that woke at random lead by as much;
// every case that checks the schedule shows such a fault, so the suite catches it
// even where one case's keys happen to stray less.
inline constexpr int64_t kMedianScheduleStrayUs = 3'000;

// One start-stop run as the driver made it, with the times it pressed the hotkey:
// each taken just before SendInput injected the press.
struct HotkeyRun {
    int64_t startPressUs;
    int64_t stopPressUs;
};

// A game that reads its messages once per frame of `frameUs`: where each of the
// run's keys came against the cycle's schedule. Keys come in the sequence's order
// and none is left out, so the n-th key that came stands for the n-th key of the
// schedule.
struct FramedRun {
    // Per key, how many frames after the first one that began after its due time the
    // game handled it: 0 when in that first frame.
    std::vector<int64_t> framesLate;
    // Per key, whether it came before its due time counted from the start press.
    std::vector<bool> early;
    bool inOrder = true;  // the keys' codes are the schedule's
    size_t keysDue = 0;   // the ideal keys surely due before the stop press
};

// The schedule's origin, the first key's due time, lies one click wait after the
// start press plus however long Keyloom took to take the press: less than this,
// which is less than a frame, so that fitting the origin cannot hide a frame's delay.
inline constexpr int64_t kLongestHotkeyTakeUs = 20'000;

// Places the keys on the schedule whose origin (within the bound above) puts the
// most of them in their first frame.
FramedRun PlaceInFrames(const std::vector<DeliveredKey>& keys, const HotkeyRun& run, const CycleSettings& cycle,
                        int64_t frameUs);

// How many of the placed keys the game handled in their first frame.
size_t InFirstFrame(const FramedRun& placed);

// The quarter of a run's keys that came soonest came within this of their place on
// the grid counted from the start press: Keyloom took the press and its ticks at
// once (a few ms here). A tick held up by the window's thread, or a press taken late,
// shows as more. The press's way through the X server and Wine counts in: on a host
// that emulates 32-bit code, with builds running beside at the lowest priority, it
// took up to 8.6 ms.
inline constexpr int64_t kSoonestKeysLateUs = 12'000;

// The run's keys follow the schedule: the first one click wait after the start
// press, the others on the grid counted from the press, all in the sequence's order,
// and none after the stop's grace. No more than one key in kKeysPerStrayKey strays
// farther than kScheduleToleranceUs from the run's median place on the grid; in the
// median the keys stray within kMedianScheduleStrayUs, and the quarter of them that
// came soonest came within kSoonestKeysLateUs of their place.
void ExpectRunFollowsTheSchedule(const std::vector<DeliveredKey>& keys, const HotkeyRun& run,
                                 const CycleSettings& cycle = kPlayersCycle);

}  // namespace keyloom::testing
