#pragma once
// How the numbered blocks of a computation are shared among the processes
// of a job: block b belongs to process b mod size. Process 0 gathers the
// others' results in block order, so what it writes is the same for any
// number of processes. One process alone (the default) does every block.
//
// Every unit a process sends to process 0 starts with the word that it is well;
// a process that fails sends its error instead, and process 0's receive
// returns it.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct ProcessShare {
    struct Part {
        void* data;
        std::size_t bytes;
    };
    int rank = 0, size = 1;
    // On a process other than 0: sends one unit to process 0.
    std::function<void(const std::vector<Part>& parts)> send;
    // On process 0: receives the next unit of process `from` into parts; an
    // empty string, or the error of that process ("rank N: ...").
    std::function<std::string(int from, const std::vector<Part>& parts)> receive;

    int owner(int block) const { return block % size; }
    bool mine(int block) const { return owner(block) == rank; }
    bool isMain() const { return rank == 0; }
    // The blocks of this process among numBlocks, ascending.
    std::vector<int> ownBlocks(int numBlocks) const {
        std::vector<int> own;
        for (int b = rank; b < numBlocks; b += size) own.push_back(b);
        return own;
    }
};
