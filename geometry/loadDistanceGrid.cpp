#include "geometry/loadDistanceGrid.h"

#include "geometry/closestPointGrid.h"
#include "geometry/distanceFieldFile.h"

std::unique_ptr<DistanceGrid> loadDistanceGridOfEitherKind(const char* path) {
    std::unique_ptr<DistanceGrid> grid = std::make_unique<DistanceGrid>();
    if (grid->load(path) == 0)
        return grid;
    // Only a file of the other kind is worth a second reading: any other
    // failure has been reported, and the second reading would report it again.
    DistanceFieldFileHeader header;
    if (readDistanceFieldHeader(path, header) != 0 || !header.closestPointKind)
        return nullptr;
    grid = std::make_unique<ClosestPointGrid>();
    if (grid->load(path) == 0)
        return grid;
    return nullptr;
}
