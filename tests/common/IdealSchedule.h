#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace keyloom::testing {

// What the user sets up: a sequence with pauses, and the two waits.
struct CycleSettings {
    std::string_view sequence;
    int clickMs;
    int skipMs;
};

struct IdealKey {
    unsigned code;  // the sequence's byte
    int64_t atUs;   // after the start
};

// The cycle's schedule, were no key ever to wait for the game: the first key one
// click wait after the start; the wait before a space is the skip wait, every other
// wait (also the one before a pass that begins with a space) the click wait; a space
// sends nothing. bench/analyze.py's ideal_key_times is the same rule.
inline std::vector<IdealKey> IdealKeys(const CycleSettings& cycle, size_t count)
{
    std::vector<IdealKey> keys;
    int64_t at = 0;
    for (size_t step = 0; keys.size() < count; ++step) {
        const size_t position = step % cycle.sequence.size();
        const bool pause = cycle.sequence[position] == ' ';
        at += int64_t{(position > 0 && pause) ? cycle.skipMs : cycle.clickMs} * 1000;
        if (!pause)
            keys.push_back({static_cast<unsigned char>(cycle.sequence[position]), at});
    }
    return keys;
}

}  // namespace keyloom::testing
