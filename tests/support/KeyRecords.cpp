#include "KeyRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "MessageSequence.h"

namespace keyloom::testing {

bool IsHotkeyRelease(const KeyMessage& m)
{
    return m.message == WM_KEYUP && m.wParam == VK_F1 && m.lParam != 0;
}

size_t CountHotkeyReleases(const std::vector<KeyMessage>& records)
{
    return static_cast<size_t>(std::ranges::count_if(records, IsHotkeyRelease));
}

size_t CountKeyDowns(const std::vector<KeyMessage>& records, int64_t fromUs)
{
    return static_cast<size_t>(std::ranges::count_if(
        records, [&](const KeyMessage& m) { return m.message == WM_KEYDOWN && m.atMicroseconds >= fromUs; }));
}

std::vector<int64_t> KeyDownTimes(const std::vector<KeyMessage>& records, int64_t fromUs, int64_t untilUs)
{
    std::vector<int64_t> times;
    for (const KeyMessage& m : records)
        if (m.message == WM_KEYDOWN && m.lParam == 0 && m.atMicroseconds >= fromUs && m.atMicroseconds < untilUs)
            times.push_back(m.atMicroseconds);
    return times;
}

std::vector<DeliveredKey> KeyloomKeys(const std::vector<KeyMessage>& records, int64_t fromUs, int64_t untilUs)
{
    std::vector<KeyMessage> own;
    for (const KeyMessage& m : records)
        if (m.atMicroseconds >= fromUs && m.atMicroseconds < untilUs && !IsHotkeyRelease(m))
            own.push_back(m);
    std::vector<DeliveredKey> keys;
    for (size_t i = 0; i < own.size(); i += 2) {
        const KeyMessage& down = own[i];
        const std::span<const KeyMessage> pair = std::span(own).subspan(i, std::min<size_t>(2, own.size() - i));
        if (const ::testing::AssertionResult isKeyPress = MatchesSequence(pair, KeyloomKeyPress(down.wParam));
            !isKeyPress) {
            ADD_FAILURE() << "records " << i << " on are no key as Keyloom presses it: " << isKeyPress.message();
            return keys;
        }
        keys.push_back({down.wParam, down.atMicroseconds, down.frameMicroseconds, down.previousFrameMicroseconds});
    }
    return keys;
}

void ExpectNoKeyLeftHeld(const std::vector<KeyMessage>& records)
{
    std::vector<WPARAM> held;
    for (const KeyMessage& m : records) {
        if (IsHotkeyRelease(m))
            continue;
        std::erase(held, m.wParam);
        if (m.message == WM_KEYDOWN)
            held.push_back(m.wParam);
    }
    EXPECT_TRUE(held.empty()) << "key " << (held.empty() ? 0 : held.front()) << " is left held";
}

}  // namespace keyloom::testing
