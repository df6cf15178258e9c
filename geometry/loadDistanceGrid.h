#pragma once
// Loads a distance field file whose kind is not known beforehand: first as
// a plain DistanceGrid, then, if that is refused and the header names the
// closest-point kind, as a ClosestPointGrid.

#include <memory>

#include "geometry/distanceGrid.h"

// The loaded grid, or null when neither kind could load the file.
std::unique_ptr<DistanceGrid> loadDistanceGridOfEitherKind(const char* path);
