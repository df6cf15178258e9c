#pragma once
// A float array for large read-mostly tables that the servo tick hits all
// over (the distance field), kept out of transparent huge pages. On a
// virtual machine the field in huge pages stalled the tick for 1 to 3 ms
// every 0.51 s (no fault, no context switch, the same work: the first
// touches after something outside the guest); in ordinary pages it did not,
// and lookups were as fast.

#include <cstddef>
#include <cstdlib>
#include <memory>

struct FreeDeleter {
    void operator()(float* p) const { std::free(p); }
};
using SmallPageArray = std::unique_ptr<float[], FreeDeleter>;

// count floats, uninitialised.
SmallPageArray allocateSmallPageArray(std::size_t count);
