// Keyloom's own code with memory that runs out: any allocation above 48 KiB throws
// std::bad_alloc, as operator new does when the heap is exhausted. The tests drive
// it into such an allocation inside a handler.

#include "FailingAllocation.h"

namespace {
// Set before Keyloom's first line; what static objects allocate before is small.
const bool kLowered = (keyloom::testing::largestAllocation = 48 * 1024, true);
}  // namespace
