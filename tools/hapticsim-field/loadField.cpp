/*
 * Gives the commands one way to load a field and report a failure on standard output.
 */
#include <cstdio>

#include "fieldCommands.h"
#include "geometry/loadDistanceGrid.h"

std::unique_ptr<DistanceGrid> loadFieldOrReport(const char* path) {
    std::unique_ptr<DistanceGrid> grid = loadDistanceGridOfEitherKind(path);
    if (!grid)
        std::printf("Error loading the distance field from %s.\n", path);
    return grid;
}
