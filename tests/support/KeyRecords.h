#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "RecordingWindow.h"

namespace keyloom::testing {

// The keyboard messages a stand-in game recorded, read as the keys Keyloom pressed.

// A key as Keyloom sends it (KeyloomKeyPress).
struct DeliveredKey {
    WPARAM code;
    int64_t atUs;  // the key-down's arrival
    // A game that reads its messages once per frame: the start of the frame that
    // handled the key-down, and of the frame before it.
    int64_t frameUs = 0;
    int64_t previousFrameUs = 0;
};

// The driver types nothing into a game; the one piece of real input a game gets is
// the release of F1 while it has the keyboard focus, since a hotkey takes only the
// key-down. Such a release carries a real lParam (scan code, transition bits), which
// Keyloom's keys never do.
bool IsHotkeyRelease(const KeyMessage& m);
size_t CountHotkeyReleases(const std::vector<KeyMessage>& records);
// For following a game while it records: its newest key may still lack the key-up.
size_t CountKeyDowns(const std::vector<KeyMessage>& records, int64_t fromUs);
// When Keyloom's key-downs (lParam 0) in [fromUs, untilUs) came.
std::vector<int64_t> KeyDownTimes(const std::vector<KeyMessage>& records, int64_t fromUs = 0,
                                  int64_t untilUs = INT64_MAX);
// Keyloom's keys among the records in [fromUs, untilUs); adds a failure for any
// record that is neither of a key as Keyloom presses it (KeyloomKeyPress) nor a
// hotkey release.
std::vector<DeliveredKey> KeyloomKeys(const std::vector<KeyMessage>& records, int64_t fromUs = 0,
                                      int64_t untilUs = INT64_MAX);
// The last message of every key Keyloom pressed is its key-up: no key is left held.
void ExpectNoKeyLeftHeld(const std::vector<KeyMessage>& records);

}  // namespace keyloom::testing
