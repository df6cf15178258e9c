#pragma once
// A normalized coordinate t in [0, 1) becomes a cell index without any
// float-to-integer conversion: t + 1.0f lies in [1, 2), so its exponent is
// fixed and its 23 mantissa bits are t * 2^23; for N = 2^L cells the top L
// of them are floor(t * N).
//
// A point on the box's maximum face gives t = 1 (or, after rounding, a hair
// more), whose bits would wrap to cell 0; such coordinates, and NaN, are
// clamped to the last cell instead.

#include <bit>
#include <cstdint>

inline std::uint32_t unitCoordinateBits(float t) { return std::bit_cast<std::uint32_t>(t + 1.0f); }

// True for t >= 1 and for NaN (both have bit patterns at or above 2.0f's).
inline bool pastUnitInterval(std::uint32_t bits) { return bits >= 0x40000000u; }

// floor(t * N) from the bits of t + 1, clamped to lastCell = N - 1.
inline int mantissaCellIndex(std::uint32_t bits, std::uint32_t mantissaMask, int mantissaShift, int lastCell) {
    const int cell = static_cast<int>((bits & mantissaMask) >> mantissaShift);
    return pastUnitInterval(bits) ? lastCell : cell;
}

// L, with N = 2^L; -1 when N is not a positive power of two.
inline int log2OfPowerOfTwo(int n) {
    if (n < 1 || !std::has_single_bit(static_cast<unsigned>(n)))
        return -1;
    return std::countr_zero(static_cast<unsigned>(n));
}

// Checks N = 2^L with L <= 23 (the mantissa must hold the cell index);
// otherwise prints "Error: resolution (N) is not a power of 2." and exits
// with status 1. Returns L.
int log2ResolutionOrExit(int resolution);
