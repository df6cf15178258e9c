#include "geometry/voxmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geometry/distanceGrid.h"

namespace {

enum CellKind { kInterior = 0, kSurface = 1, kFreeSpace = 2 };

}  // namespace

Voxmap::Voxmap(const DistanceGrid& grid, int bitsPerCell, double surfaceOffsetFactor) {
    if (bitsPerCell != 2 && bitsPerCell != 4 && bitsPerCell != 8)
        throw 1;
    const int n = grid.resolution();
    resolution_ = n;
    resolutionSquared_ = n * n;
    bitsPerCell_ = bitsPerCell;
    valueMask_ = (1 << bitsPerCell) - 1;
    const std::uint64_t cellCount = static_cast<std::uint64_t>(n) * n * n;
    const std::uint64_t size = cellCount * bitsPerCell / 8;
    // A map of one cell with fewer than 8 bits still needs its byte.
    cells_.assign(std::max<std::uint64_t>(size, 1), 0);
    std::printf("Voxmap size is: %.2f Mb\n", size / 1048576.0);
    std::printf("Resolution is: %d\n", n);

    const double h = grid.gridSpacing()[0];
    if (std::fabs(grid.gridSpacing()[1] - h) / h > 1e-6 || std::fabs(grid.gridSpacing()[2] - h) / h > 1e-6)
        throw 2;
    unit_ = h;
    const double offset = surfaceOffsetFactor * h;

    int counts[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        std::printf("%d ", i);
        std::fflush(stdout);
        // k before j: consecutive cells then step through the grid by rows,
        // not by whole slices. The cells are independent, so the order of
        // the inner loops changes nothing in the result.
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                write(i, j, k, classify(grid, i, j, k, offset, counts));
    }
    std::printf("\nInterior: %d | Surface: %d | Free space: %d\n", counts[kInterior], counts[kSurface],
                counts[kFreeSpace]);

    const int l = log2ResolutionOrExit(n);
    mantissaShift_ = 23 - l;
    mantissaMask_ = static_cast<std::uint32_t>(n - 1) << mantissaShift_;
}

int Voxmap::classify(const DistanceGrid& grid, int i, int j, int k, double offset, int counts[3]) const {
    int negatives = 0;
    double smallest = 0.0;
    for (int c = 0; c < 8; ++c) {
        const double v = grid.value(i + (c & 1), j + ((c >> 1) & 1), k + (c >> 2)) - offset;
        negatives += v < 0.0;
        smallest = c == 0 ? v : std::min(smallest, v);
    }
    if (negatives == 8) {
        ++counts[kInterior];
        return 1;
    }
    if (negatives > 0) {
        ++counts[kSurface];
        return 2;
    }
    ++counts[kFreeSpace];
    // trunc(cells) + 3 < 2^bits, compared without rounding; beyond it (and
    // for huge values that would not fit an int) the cell is "far".
    const double cells = smallest / unit_;
    return cells < valueMask_ - 2 ? static_cast<int>(cells) + 3 : 0;
}

void Voxmap::write(int i, int j, int k, int value) {
    const std::uint64_t b =
        (static_cast<std::uint64_t>(i) + static_cast<std::uint64_t>(resolution_) * j +
         static_cast<std::uint64_t>(resolutionSquared_) * k) *
        bitsPerCell_;
    cells_[b >> 3] |= static_cast<std::uint8_t>(value << (b & 7));
}
