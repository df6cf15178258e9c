#include "support/allocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long threadAllocations = 0;
}

long allocationsOnThisThread() { return threadAllocations; }

// The compiler cannot see that new and delete here pair malloc with free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++threadAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
