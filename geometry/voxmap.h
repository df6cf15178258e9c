#pragma once
// A classification of the cells of a distance grid into interior (1),
// surface (2) and free space (3 and up: 3 + the whole number of cells to
// the surface; 0 when farther than the bits can say), packed into 2, 4 or 8
// bits per cell. Voxmap cell (i, j, k) is the grid cell between vertices
// (i, j, k) and (i+1, j+1, k+1). Read-only after construction.

#include <cstdint>
#include <vector>

#include "geometry/unitCoordinateBits.h"

class DistanceGrid;

class Voxmap {
public:
    // Throws 1 when bitsPerCell is not 2, 4 or 8 and 2 when the grid's cells
    // are not cubes; exits with status 1 on a resolution that is not a power
    // of two. The surface offset is surfaceOffsetFactor cells.
    Voxmap(const DistanceGrid& grid, int bitsPerCell, double surfaceOffsetFactor);

    int cellValue(int i, int j, int k) const {
        const std::uint64_t b = (static_cast<std::uint64_t>(i) + static_cast<std::uint64_t>(resolution_) * j +
                                 static_cast<std::uint64_t>(resolutionSquared_) * k) *
                                bitsPerCell_;
        return (cells_[b >> 3] >> (b & 7)) & valueMask_;
    }

    // The value of the cell holding the normalized coordinate u (as the
    // FastDistanceField of the same grid normalizes a point); u on a maximum
    // face belongs to the last cell.
    int valueAt(const float u[3]) const {
        const int last = resolution_ - 1;
        return cellValue(mantissaCellIndex(unitCoordinateBits(u[0]), mantissaMask_, mantissaShift_, last),
                         mantissaCellIndex(unitCoordinateBits(u[1]), mantissaMask_, mantissaShift_, last),
                         mantissaCellIndex(unitCoordinateBits(u[2]), mantissaMask_, mantissaShift_, last));
    }

    // The distance of a free-space value (not 1 or 2).
    double cellDistance(int value) const { return (value == 0 ? valueMask_ - 2 : value - 3) * unit_; }

    double unit() const { return unit_; }
    int resolution() const { return resolution_; }
    int bitsPerCell() const { return bitsPerCell_; }
    std::uint32_t mantissaMask() const { return mantissaMask_; }
    int mantissaShift() const { return mantissaShift_; }
    const std::vector<std::uint8_t>& cells() const { return cells_; }

private:
    // Classifies cell (i, j, k) from its eight corner values.
    int classify(const DistanceGrid& grid, int i, int j, int k, double offset, int counts[3]) const;
    void write(int i, int j, int k, int value);

    double unit_;
    int resolution_;
    int resolutionSquared_;
    int bitsPerCell_;
    int valueMask_;  // 2^bitsPerCell - 1
    std::vector<std::uint8_t> cells_;
    std::uint32_t mantissaMask_;
    int mantissaShift_;
};
