#pragma once
// A float array for large read-mostly tables that random queries hit all
// over (the servo's distance field): allocated on 2 MiB boundaries and
// offered to the kernel for huge pages, so a query costs fewer TLB misses.
// Falls back to ordinary pages where huge pages are not available.

#include <cstddef>
#include <cstdlib>
#include <memory>

struct FreeDeleter {
    void operator()(float* p) const { std::free(p); }
};
using HugePageArray = std::unique_ptr<float[], FreeDeleter>;

// count floats, uninitialised.
HugePageArray allocateHugePageArray(std::size_t count);
