// The voxel map built from a loaded distance field with 2, 4 or 8 bits per
// cell (the input's first byte chooses): it throws 1 or 2 as documented or
// classifies every cell, and every cell can be read back. Fields whose
// resolution is not a power of two end the program by contract and are
// not given to it.

#include <memory>

#include "geometry/loadDistanceGrid.h"
#include "geometry/voxmap.h"
#include "support/fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int bits[4] = {2, 4, 8, 3};
    const int bitsPerCell = bits[data[0] & 3];
    const double offsetFactor = (data[0] >> 2) / 16.0;
    const std::string path = fuzz::writeInput(data + 1, size - 1);
    fuzz::startOutputCapture();
    std::unique_ptr<DistanceGrid> grid = loadDistanceGridOfEitherKind(path.c_str());
    const int n = grid ? grid->resolution() : 0;
    if (!grid || (n & (n - 1)) != 0)
        return 0;
    try {
        Voxmap map(*grid, bitsPerCell, offsetFactor);
        fuzz::require(map.resolution() == n, "the voxel map's resolution differs from its field's");
        long interior = 0;
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                    interior += map.cellValue(i, j, k) == 1;
        const float corner[3] = {1.0f, 0.0f, 1.0f};
        fuzz::require(interior <= static_cast<long>(n) * n * n && map.valueAt(corner) >= 0,
                      "the voxel map's cells cannot be read back");
    } catch (int code) {
        fuzz::require((code == 1 && bitsPerCell == 3) || code == 2, "the voxel map threw an undocumented code");
    }
    return 0;
}
