/*
 * Turns a grid resolution into its bit count or ends the process.
 */
#include "geometry/unitCoordinateBits.h"

#include <cstdio>
#include <cstdlib>

int log2ResolutionOrExit(int resolution) {
    const int l = log2OfPowerOfTwo(resolution);
    // 64 gives 6 and passes; 2^24 gives 24 and exits.
    if (l >= 0 && l <= 23)
        return l;
    std::printf("Error: resolution (%d) is not a power of 2.\n", resolution);
    std::exit(1);
}
