#pragma once
// Loads a distance field file whose kind is not known beforehand: as a
// ClosestPointGrid when its header names that kind, else as a plain
// DistanceGrid.

#include <memory>

#include "geometry/distanceGrid.h"

// The loaded grid, or null when neither kind could load the file.
std::unique_ptr<DistanceGrid> loadDistanceGridOfEitherKind(const char* path);
