#pragma once
// A CollisionTriangle that also carries, for each of its seven features, the
// pseudonormal and a point on the feature: the sign of a signed distance is
// the side of that point's tangent plane the query point lies on.

#include "geometry/collisionTriangle.h"

#include <array>

class PseudonormalTriangle : public CollisionTriangle {
public:
    // pseudonormals by feature number: the vertex pseudonormals of P0, P1,
    // P2, the edge pseudonormals of the edges 3, 4, 5 and the face normal.
    PseudonormalTriangle(const Vec3d& p0, const Vec3d& p1, const Vec3d& p2, const std::array<Vec3d, 7>& pseudonormals);

    const Vec3d& pseudonormal(int feature) const { return pseudonormals_[feature]; }
    // P0, P1, P2, the edge midpoints (P0+P1)/2, (P1+P2)/2, (P0+P2)/2, the centroid.
    // Computed when asked: storing them would make every copy of the
    // triangle in the octree larger by a quarter.
    Vec3d featurePoint(int feature) const;
    // True when p lies behind the tangent plane of the feature (zero and
    // not-a-number count as in front).
    bool isBehind(const Vec3d& p, int feature) const {
        return dot(p - featurePoint(feature), pseudonormals_[feature]) < 0;
    }

private:
    std::array<Vec3d, 7> pseudonormals_;
};
