/*
 * Refuses a request larger than the machine's whole physical memory, page count times page size;
 * memory already in use is not subtracted.
 */
#include "io/memoryBudget.h"

#include <cstdio>
#include <unistd.h>

std::uint64_t physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return UINT64_MAX;  // unknown: let the allocator decide
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

bool fitsInMemoryOrSay(std::uint64_t bytes, const char* what) {
    const std::uint64_t available = physicalMemoryBytes();
    // An unknown size arrives here as UINT64_MAX, so every request then passes.
    if (bytes <= available) return true;
    std::printf("Error: %s needs %.0f MB of memory; this machine has %.0f MB.\n", what, bytes / 1048576.0,
                available / 1048576.0);
    std::fflush(stdout);
    return false;
}
