/*
 * Allocates float tables in whole, aligned 2 MiB units.
 */
#include "geometry/hugePageArray.h"

#include <new>

#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

}  // namespace

HugePageArray allocateHugePageArray(std::size_t count) {
    // Rounds up to whole huge pages: 1,000,000 floats take 4,000,000 bytes and get 4,194,304, two
    // pages.
    const std::size_t bytes = (count * sizeof(float) + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, bytes == 0 ? kHugePage : bytes);
    if (!p)
        throw std::bad_alloc();
    madvise(p, bytes, MADV_HUGEPAGE);  // advice only; ordinary pages work as well
    return HugePageArray(static_cast<float*>(p));
}
