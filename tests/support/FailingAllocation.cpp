// operator new of a program under test: the C runtime's allocation, failing on
// demand (see FailingAllocation.h).

#include "FailingAllocation.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace keyloom::testing {
bool failAllocations = false;
std::size_t largestAllocation = SIZE_MAX;
}  // namespace keyloom::testing

void* operator new(std::size_t size)
{
    using namespace keyloom::testing;
    if (!failAllocations && size <= largestAllocation)
        if (void* memory = std::malloc(size ? size : 1))
            return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
