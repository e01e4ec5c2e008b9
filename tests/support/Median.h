#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace keyloom::testing {

// The middle value (the upper one of an even count): a single stall of the machine
// does not move it. `values` must not be empty.
inline int64_t Median(std::vector<int64_t> values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::ranges::nth_element(values, middle);
    return *middle;
}

}  // namespace keyloom::testing
