#include "support/allocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local long threadAllocations = 0;

void* countedAllocation(std::size_t size) noexcept {
    ++threadAllocations;
    return std::malloc(size ? size : 1);
}

void* countedAllocationOrThrow(std::size_t size) {
    if (void* p = countedAllocation(size)) return p;
    throw std::bad_alloc();
}

}  // namespace

long allocationsOnThisThread() { return threadAllocations; }

// Every unaligned form is replaced, so that no allocation made by one
// allocator (a sanitizer's, say) is released by the other.
// The compiler cannot see that new and delete here pair malloc with free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return countedAllocationOrThrow(size); }
void* operator new[](std::size_t size) { return countedAllocationOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
