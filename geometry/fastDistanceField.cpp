#include "geometry/fastDistanceField.h"

#include "geometry/distanceGrid.h"

FastDistanceField::FastDistanceField(const DistanceGrid& grid)
    : resolution_(grid.resolution()),
      index_(grid.resolution(), static_cast<float>(grid.boxMax()[0] - grid.boxMin()[0])) {
    float* copy = nullptr;
    values_.reset(grid.copyValues(&copy));
    index_.setValues(values_.get());
    for (int a = 0; a < 3; ++a) {
        boxMin_[a] = static_cast<float>(grid.boxMin()[a]);
        boxMax_[a] = static_cast<float>(grid.boxMax()[a]);
        inverseExtent_[a] = 1.0f / (boxMax_[a] - boxMin_[a]);
    }
    minBoundaryValue_ = grid.minimumBoundaryValue();
}
