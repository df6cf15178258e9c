#pragma once
// Memory for a large structure built once and freed all at once (an
// octree's triangle copies), carved from 2 MB-aligned blocks that the kernel
// is asked to back with transparent huge pages. Fresh memory touched 4 kB at
// a time costs a page fault per page: on a virtual machine that was about
// 12 us a page, over half a second of faults for the octree of a
// 100k-triangle mesh; in huge pages it is a few milliseconds.
//
// Allocation is thread safe; deallocation does nothing until the arena is
// destroyed, which returns every block. Where the kernel gives no huge pages
// the blocks are ordinary memory.

#include <cstddef>
#include <memory_resource>
#include <mutex>
#include <vector>

class HugePageArena : public std::pmr::memory_resource {
public:
    HugePageArena() = default;
    HugePageArena(const HugePageArena&) = delete;
    HugePageArena& operator=(const HugePageArena&) = delete;
    ~HugePageArena() override;

    // Bytes reserved from the system so far, in whole blocks.
    std::size_t reservedBytes() const;

private:
    struct Block {
        char* begin;
        std::size_t bytes;
    };

    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    mutable std::mutex mutex_;
    std::vector<Block> blocks_;
    char* next_ = nullptr;  // free space of the last block
    char* end_ = nullptr;
};
