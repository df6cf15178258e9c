#include "geometry/fastDistanceField.h"

#include <algorithm>

#include "geometry/distanceGrid.h"

FastDistanceField::FastDistanceField(const DistanceGrid& grid)
    : resolution_(grid.resolution()),
      index_(grid.resolution(), static_cast<float>(grid.boxMax()[0] - grid.boxMin()[0])) {
    // The values are copied straight into memory kept out of huge pages
    // (see geometry/smallPageArray.h) rather than through copyValues(),
    // whose allocation the kernel may back with them.
    values_ = allocateSmallPageArray(grid.numVertices());
    std::copy(grid.values(), grid.values() + grid.numVertices(), values_.get());
    index_.setValues(values_.get());
    for (int a = 0; a < 3; ++a) {
        boxMin_[a] = static_cast<float>(grid.boxMin()[a]);
        boxMax_[a] = static_cast<float>(grid.boxMax()[a]);
        inverseExtent_[a] = 1.0f / (boxMax_[a] - boxMin_[a]);
    }
    minBoundaryValue_ = grid.minimumBoundaryValue();
}
