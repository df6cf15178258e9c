#include "geometry/smallPageArray.h"

#include <new>

#include <sys/mman.h>

namespace {

constexpr std::size_t kPage = 4096;

}  // namespace

SmallPageArray allocateSmallPageArray(std::size_t count) {
    const std::size_t bytes = (count * sizeof(float) + kPage - 1) / kPage * kPage;
    void* p = std::aligned_alloc(kPage, bytes == 0 ? kPage : bytes);
    if (!p)
        throw std::bad_alloc();
    // Advice only: where the kernel gives huge pages to everything it keeps
    // these in ordinary ones; elsewhere it changes nothing.
    madvise(p, bytes, MADV_NOHUGEPAGE);
    return SmallPageArray(static_cast<float*>(p));
}
