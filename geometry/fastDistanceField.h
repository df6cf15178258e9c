#pragma once
// The servo thread's single-precision copy of a distance field with a
// power-of-two resolution. Built once from a DistanceGrid (which may be
// deleted afterwards) and read-only from then on; distance() allocates
// nothing and takes no lock.

#include <cmath>
#include <memory>

#include "geometry/smallPageArray.h"
#include "geometry/powerOfTwoGridIndex.h"

class DistanceGrid;

class FastDistanceField {
public:
    // Exits with status 1 when the grid's resolution is not a power of two.
    explicit FastDistanceField(const DistanceGrid& grid);

    // Signed (or unsigned) distance of p, given in the field's coordinates.
    // Outside the box: the distance to the box plus the smallest boundary
    // value. A point on a face counts as inside.
    float distance(const float p[3]) const {
        float sum = 0.0f;
        bool outside = false;
        for (int a = 0; a < 3; ++a) {
            if (p[a] > boxMax_[a]) {
                const float e = p[a] - boxMax_[a];
                sum += e * e;
                outside = true;
            }
            if (p[a] < boxMin_[a]) {
                const float e = boxMin_[a] - p[a];
                sum += e * e;
                outside = true;
            }
        }
        if (outside)
            return std::sqrt(sum) + minBoundaryValue_;
        float u[3];
        normalize(p, u);
        return index_.lookup(u);
    }

    // u = (p - boxMin) * inverseExtent, per axis: the coordinate that the
    // lookup and the voxel map's cell rule take.
    void normalize(const float p[3], float u[3]) const {
        for (int a = 0; a < 3; ++a)
            u[a] = (p[a] - boxMin_[a]) * inverseExtent_[a];
    }

    int resolution() const { return resolution_; }
    const float* boxMin() const { return boxMin_; }
    const float* boxMax() const { return boxMax_; }
    const float* inverseExtent() const { return inverseExtent_; }
    const PowerOfTwoGridIndex& index() const { return index_; }
    const float* values() const { return values_.get(); }
    float minBoundaryValue() const { return minBoundaryValue_; }

private:
    int resolution_;
    float boxMin_[3];
    float boxMax_[3];
    float inverseExtent_[3];
    PowerOfTwoGridIndex index_;
    SmallPageArray values_;
    float minBoundaryValue_;
};
