// Keyloom's own code with memory that runs out: any allocation above 64 KiB throws
// std::bad_alloc, as operator new does when the heap is exhausted. The tests drive
// it into such an allocation inside a handler.

#include <cstdlib>
#include <new>

namespace {
constexpr std::size_t kLargestAllocation = 64 * 1024;
}

void* operator new(std::size_t size)
{
    if (size <= kLargestAllocation)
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
