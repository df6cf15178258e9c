#pragma once
// Requests whose memory is known before anything is allocated (a grid
// resolution, a header's counts) are checked against the machine's memory,
// so that they are refused with a message instead of ending in an
// allocation failure or in swapping.

#include <cstdint>

// The machine's physical memory in bytes.
std::uint64_t physicalMemoryBytes();

// True when `bytes` fit in the physical memory; otherwise prints
// "Error: <what> needs <n> MB of memory; this machine has <m> MB.\n".
bool fitsInMemoryOrSay(std::uint64_t bytes, const char* what);
