#include "geometry/loadDistanceGrid.h"

#include "geometry/closestPointGrid.h"

std::unique_ptr<DistanceGrid> loadDistanceGridOfEitherKind(const char* path) {
    std::unique_ptr<DistanceGrid> grid = std::make_unique<DistanceGrid>();
    if (grid->load(path) == 0)
        return grid;
    grid = std::make_unique<ClosestPointGrid>();
    if (grid->load(path) == 0)
        return grid;
    return nullptr;
}
