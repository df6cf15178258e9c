#pragma once
// Trilinear lookup in a grid of N = 2^L cells per axis over the unit cube,
// N+1 values per axis with x fastest. The cell index and fraction come from
// the mantissa bits of the coordinate (see unitCoordinateBits.h). Far from
// the surface (the first corner more than six cells away) a single value is
// read. Runs in the servo tick: no allocation, no branches beyond these.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "geometry/unitCoordinateBits.h"

class PowerOfTwoGridIndex {
public:
    // Exits with status 1 when resolution is not a power of two (up to 2^23).
    // side is the box's x extent.
    PowerOfTwoGridIndex(int resolution, float side);

    // The grid values; not owned.
    void setValues(const float* values) { values_ = values; }

    // u: normalized coordinates, each in [0, 1]; 1 means the last cell with
    // fraction 1.
    float lookup(const float u[3]) const {
        int ix, iy, iz;
        float fx, fy, fz;
        split(u[0], ix, fx);
        split(u[1], iy, fy);
        split(u[2], iz, fz);
        const float* c = values_ + ix + strideY_ * iy + strideZ_ * iz;
        const float c000 = c[0];
        if (c000 > farThreshold_)
            return c000 - cellDiagonal_;
        const float c100 = c[1], c010 = c[strideY_], c110 = c[strideY_ + 1];
        const float c001 = c[strideZ_], c101 = c[strideZ_ + 1], c011 = c[strideZ_ + strideY_],
                    c111 = c[strideZ_ + strideY_ + 1];
        return (1 - fx) * ((1 - fy) * (1 - fz) * c000 + fy * (1 - fz) * c010 + (1 - fy) * fz * c001 + fy * fz * c011) +
               fx * ((1 - fy) * (1 - fz) * c100 + fy * (1 - fz) * c110 + (1 - fy) * fz * c101 + fy * fz * c111);
    }

    // Asks the cache for the eight corners lookup(u) may read (four lines),
    // so several lookups can wait on memory at once.
    void prefetch(const float u[3]) const {
        int ix, iy, iz;
        float f;
        split(u[0], ix, f);
        split(u[1], iy, f);
        split(u[2], iz, f);
        const float* c = values_ + ix + strideY_ * iy + strideZ_ * iz;
        __builtin_prefetch(c);
        __builtin_prefetch(c + strideY_);
        __builtin_prefetch(c + strideZ_);
        __builtin_prefetch(c + strideZ_ + strideY_);
    }

    int log2Resolution() const { return log2Resolution_; }
    int resolution() const { return resolution_; }
    std::ptrdiff_t strideY() const { return strideY_; }
    std::ptrdiff_t strideZ() const { return strideZ_; }
    std::uint32_t mantissaMask() const { return mantissaMask_; }
    int mantissaShift() const { return mantissaShift_; }
    float cellsPerUnit() const { return cellsPerUnit_; }
    float cellSize() const { return cellSize_; }

private:
    void split(float t, int& cell, float& fraction) const {
        const std::uint32_t bits = unitCoordinateBits(t);
        const float f = std::bit_cast<float>(((bits << log2Resolution_) | 0x3F800000u) & 0x3FFFFFFFu) - 1.0f;
        cell = mantissaCellIndex(bits, mantissaMask_, mantissaShift_, resolution_ - 1);
        fraction = pastUnitInterval(bits) ? 1.0f : f;
    }

    std::uint8_t log2Resolution_;
    int resolution_;
    // Pointer-sized so that offsets in large grids cannot overflow.
    std::ptrdiff_t strideY_;
    std::ptrdiff_t strideZ_;
    std::uint32_t mantissaMask_;
    int mantissaShift_;
    float cellsPerUnit_;
    const float* values_;
    float cellSize_;
    // 6 * cellSize and sqrt(3) * cellSize, as the lookup computes them.
    float farThreshold_;
    float cellDiagonal_;
};
