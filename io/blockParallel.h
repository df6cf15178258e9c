#pragma once
// Work cut into numbered blocks, shared among threads that take the blocks
// in turn. Whatever the number of threads, each block is computed the same
// way; a caller whose blocks combine (sums) combines them in block order, so
// its results do not depend on the thread count.

#include <functional>

// Runs body(block, worker) for every block in 0 .. numBlocks - 1 on
// `threads` threads (the calling one is worker 0; no more threads than
// blocks). worker < the number of threads, for per-thread buffers.
void forEachBlock(int numBlocks, int threads, const std::function<void(int block, int worker)>& body);

// The number of workers forEachBlock uses for numBlocks blocks.
int blockWorkers(int numBlocks, int threads);

// Runs body(begin, end) over [0, count) in ranges of `blockSize`.
void forEachRange(int count, int blockSize, int threads, const std::function<void(int begin, int end)>& body);

// The thread count a user asked for, 0 meaning one per core.
int threadsOrCores(int threads);
