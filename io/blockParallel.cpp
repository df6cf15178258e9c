/*
 * Shares blocks through one atomic counter: whichever worker is free takes the next number, so
 * which worker runs a block can vary between runs. The calls return once the blocks are done.
 */
#include "io/blockParallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

int blockWorkers(int numBlocks, int threads) { return std::clamp(threads, 1, std::max(numBlocks, 1)); }

void forEachBlock(int numBlocks, int threads, const std::function<void(int, int)>& body) {
    const int workers = blockWorkers(numBlocks, threads);
    std::atomic<int> next{0};
    auto work = [&](int worker) {
        for (int b = next.fetch_add(1, std::memory_order_relaxed); b < numBlocks;
             b = next.fetch_add(1, std::memory_order_relaxed))
            body(b, worker);
    };
    std::vector<std::thread> others;
    for (int w = 1; w < workers; ++w) others.emplace_back(work, w);
    work(0);
    for (std::thread& t : others) t.join();
}

void forEachRange(int count, int blockSize, int threads, const std::function<void(int, int)>& body) {
    // Rounds up: count 10 with blockSize 4 gives [0, 4), [4, 8) and [8, 10). blockSize must be
    // positive.
    const int numBlocks = (count + blockSize - 1) / blockSize;
    forEachBlock(numBlocks, threads, [&](int b, int) { body(b * blockSize, std::min(count, (b + 1) * blockSize)); });
}

int threadsOrCores(int threads) {
    // hardware_concurrency may return 0 when the core count is unknown.
    return threads > 0 ? threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}
