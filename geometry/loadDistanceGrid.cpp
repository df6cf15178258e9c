#include "geometry/loadDistanceGrid.h"

#include "geometry/closestPointGrid.h"
#include "geometry/distanceFieldFile.h"

std::unique_ptr<DistanceGrid> loadDistanceGridOfEitherKind(const char* path) {
    // The header names the kind, so the file is read once, by the grid of
    // its kind; a header that cannot be read is left to the plain grid to
    // report.
    DistanceFieldFileHeader header;
    const bool closestPoints = readDistanceFieldHeader(path, header) == 0 && header.closestPointKind;
    std::unique_ptr<DistanceGrid> grid =
        closestPoints ? std::make_unique<ClosestPointGrid>() : std::make_unique<DistanceGrid>();
    if (grid->load(path) != 0)
        return nullptr;
    return grid;
}
