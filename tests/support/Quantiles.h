#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace keyloom::testing {

// The value at place `values.size() * fraction` (rounded down) in ascending order: a
// fraction of 0.5 gives the median (the upper of the two middle values of an even
// count), 0.25 the lower quartile. `values` must not be empty, and the fraction must
// lie in [0, 1).
inline int64_t Quantile(std::vector<int64_t> values, double fraction)
{
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(values.size()) * fraction);
    std::ranges::nth_element(values, at);
    return *at;
}

inline int64_t Median(std::vector<int64_t> values)
{
    return Quantile(std::move(values), 0.5);
}

}  // namespace keyloom::testing
