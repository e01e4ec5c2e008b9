#pragma once

#include <cstddef>

namespace keyloom::testing {

// A program that links FailingAllocation.cpp (as a source of its own, not from a
// library) gets an operator new whose allocations fail with std::bad_alloc, as when
// memory runs out: every allocation while `failAllocations` is set, and any larger
// than `largestAllocation`.
extern bool failAllocations;
extern std::size_t largestAllocation;

}  // namespace keyloom::testing
