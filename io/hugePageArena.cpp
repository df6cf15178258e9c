#include "io/hugePageArena.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Small requests share blocks of this size; larger ones get a block of their
// own, rounded up to whole huge pages.
constexpr std::size_t kBlockBytes = 2 * kHugePage;

// bytes (a multiple of kHugePage) of memory aligned to kHugePage: map one
// huge page more, then return the unaligned ends.
char* mapAligned(std::size_t bytes) {
    void* mapped = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    char* raw = static_cast<char*>(mapped);
    const std::size_t head = (kHugePage - reinterpret_cast<std::uintptr_t>(raw) % kHugePage) % kHugePage;
    if (head > 0) munmap(raw, head);
    if (kHugePage - head > 0) munmap(raw + head + bytes, kHugePage - head);
    // Advice only: without transparent huge pages the block is ordinary memory.
    madvise(raw + head, bytes, MADV_HUGEPAGE);
    return raw + head;
}
}  // namespace

HugePageArena::~HugePageArena() {
    for (const Block& b : blocks_) munmap(b.begin, b.bytes);
}

std::size_t HugePageArena::reservedBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t total = 0;
    for (const Block& b : blocks_) total += b.bytes;
    return total;
}

void* HugePageArena::do_allocate(std::size_t bytes, std::size_t alignment) {
    if (alignment > kHugePage || bytes > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();
    std::lock_guard<std::mutex> lock(mutex_);
    const auto aligned = [&](char* p) {
        return p + (alignment - reinterpret_cast<std::uintptr_t>(p) % alignment) % alignment;
    };
    if (next_ == nullptr || static_cast<std::size_t>(end_ - aligned(next_)) < bytes) {
        const std::size_t blockBytes = bytes <= kBlockBytes ? kBlockBytes : (bytes + kHugePage - 1) / kHugePage * kHugePage;
        // Room first, so that a block once mapped is always recorded.
        if (blocks_.size() == blocks_.capacity()) blocks_.reserve(2 * blocks_.size() + 4);
        char* block = mapAligned(blockBytes);
        blocks_.push_back({block, blockBytes});
        // A large request leaves the shared block as it was.
        if (bytes > kBlockBytes) return block;
        next_ = block;
        end_ = block + blockBytes;
    }
    char* p = aligned(next_);
    next_ = p + bytes;
    return p;
}
