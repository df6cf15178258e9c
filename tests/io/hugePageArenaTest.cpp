// The arena hands out aligned, separate pieces of memory that stay valid
// until it dies, from any thread.

#include "io/hugePageArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace {
// Addresses of one piece, half open: end is the first byte after it.
struct Piece {
    std::uintptr_t begin, end;
};

// Sorted by address, no piece reaches into the next.
void expectSeparate(std::vector<Piece> pieces) {
    // After sorting, comparing neighbours is enough, because each end is at most the next begin.
    // Pieces may touch: [0, 8) and [8, 16) pass. The vector is taken by value, so the caller's
    // order stays as it was.
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < pieces.size(); ++i) EXPECT_LE(pieces[i - 1].end, pieces[i].begin);
}
}  // namespace

TEST(HugePageArena, PiecesAreAlignedSeparateAndKeepTheirContents) {
    HugePageArena arena;
    struct Request {
        std::size_t bytes, alignment;
    };
    // Small ones share a block, a large one gets its own, and small ones
    // after it go on in the shared block.
    const Request requests[] = {{1, 1},    {24, 8},           {100, 64},        {4096, 4096}, {0, 16},
                                {56000, 8}, {3u << 20, 8},    {12u << 20, 64}, {40, 8},      {5u << 20, 2u << 20}};
    std::vector<std::pair<unsigned char*, std::size_t>> given;
    std::vector<Piece> pieces;
    for (const Request& r : requests) {
        auto* p = static_cast<unsigned char*>(arena.allocate(r.bytes, r.alignment));
        // Holds for the request of 0 bytes too: it must yield a real, aligned address.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % r.alignment, 0u) << r.bytes << " bytes";
        // Each piece is filled with its own number, 1 to 10, so a later piece written over an
        // earlier one changes bytes that are checked below.
        std::memset(p, static_cast<int>(given.size() + 1), r.bytes);
        given.emplace_back(p, r.bytes);
        // An empty piece covers no memory and may share its address with another, so it is left
        // out of the overlap check.
        if (r.bytes > 0) pieces.push_back({reinterpret_cast<std::uintptr_t>(p), reinterpret_cast<std::uintptr_t>(p) + r.bytes});
    }
    expectSeparate(pieces);
    // Contents are read back only after the last allocation. The step of 997 samples the large
    // pieces instead of reading every byte.
    for (std::size_t i = 0; i < given.size(); ++i)
        for (std::size_t b = 0; b < given[i].second; b += 997)
            ASSERT_EQ(given[i].first[b], i + 1) << "piece " << i << " byte " << b;
    // Counts just the three requests of megabyte size, 20 MiB together, as a lower bound.
    EXPECT_GE(arena.reservedBytes(), (3u + 12u + 5u) << 20);
}

TEST(HugePageArena, ThreadsAllocatingAtOnceGetSeparatePieces) {
    HugePageArena arena;
    constexpr int kThreads = 4, kEach = 2000;
    // Sized before the threads start, so each one appends to its own inner vector and no lock is
    // needed here.
    std::vector<std::vector<Piece>> pieces(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Sizes run from 8 to 3007 and are mostly not multiples of 8, so the arena has to
                // round up between pieces while the threads compete.
                const std::size_t bytes = 8 + (i * 37 + t * 11) % 3000;
                auto* p = static_cast<unsigned char*>(arena.allocate(bytes, 8));
                std::memset(p, t, bytes);
                pieces[t].push_back({reinterpret_cast<std::uintptr_t>(p), reinterpret_cast<std::uintptr_t>(p) + bytes});
            }
        });
    // The pieces may be read only once every thread is done.
    for (std::thread& t : threads) t.join();
    std::vector<Piece> all;
    for (int t = 0; t < kThreads; ++t) {
        // Starting at the first byte means even the smallest piece is checked at least once.
        for (const Piece& p : pieces[t])
            for (std::uintptr_t b = p.begin; b < p.end; b += 61) ASSERT_EQ(*reinterpret_cast<unsigned char*>(b), t);
        all.insert(all.end(), pieces[t].begin(), pieces[t].end());
    }
    expectSeparate(all);
}

TEST(HugePageArena, AVectorGrowsInItAndEqualityIsIdentity) {
    // Declared before the vector, so the arena is destroyed after it and the vector's buffer stays
    // valid to the end.
    HugePageArena arena, other;
    std::pmr::vector<double> values(&arena);
    for (int i = 0; i < 300000; ++i) values.push_back(i);
    EXPECT_EQ(values[299999], 299999.0);
    // Memory resources that compare equal may free each other's memory; two arenas must therefore
    // not be equal.
    EXPECT_TRUE(arena.is_equal(arena));
    EXPECT_FALSE(arena.is_equal(other));
}
