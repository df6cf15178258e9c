#pragma once
// How many bytes a file holds from its current position: what a reader
// checks a header's announced sizes against before allocating.

#include <cstdio>

// -1 when the file cannot be measured (a pipe, say); the position is kept.
inline long long bytesRemaining(std::FILE* file) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file);
    if (end < 0 || std::fseek(file, here, SEEK_SET) != 0) return -1;
    return static_cast<long long>(end) - here;
}
