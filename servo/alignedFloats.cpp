#include "servo/alignedFloats.h"

#include <algorithm>
#include <cstdlib>
#include <new>

AlignedFloats allocateAlignedFloats(std::size_t count) {
    constexpr std::size_t kAlignment = 64;
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t bytes = ((std::max<std::size_t>(count, 1) * sizeof(float) + kAlignment - 1) / kAlignment) * kAlignment;
    auto* p = static_cast<float*>(std::aligned_alloc(kAlignment, bytes));
    if (p == nullptr) throw std::bad_alloc();
    std::fill(p, p + bytes / sizeof(float), 0.0f);
    return AlignedFloats(p);
}
