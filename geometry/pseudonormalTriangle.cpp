/*
 * Supplies the point through which each feature's tangent plane passes, derived from the three
 * corners on every call.
 */
#include "geometry/pseudonormalTriangle.h"

namespace {
Vec3d centroid(const Vec3d& p0, const Vec3d& p1, const Vec3d& p2) {
    Vec3d sum = p0 + p1 + p2;
    return {sum.x / 3.0, sum.y / 3.0, sum.z / 3.0};
}
}  // namespace

PseudonormalTriangle::PseudonormalTriangle(const Vec3d& p0, const Vec3d& p1, const Vec3d& p2,
                                           const std::array<Vec3d, 7>& pseudonormals)
    : CollisionTriangle(p0, p1, p2),
      pseudonormals_(pseudonormals) {}

// Features 0 to 2 fall to the default case, where the feature number is itself the vertex number;
// the valid range is 0 to 6.
Vec3d PseudonormalTriangle::featurePoint(int feature) const {
    switch (feature) {
        case 3: return 0.5 * (vertex(0) + vertex(1));
        case 4: return 0.5 * (vertex(1) + vertex(2));
        case 5: return 0.5 * (vertex(0) + vertex(2));
        case 6: return centroid(vertex(0), vertex(1), vertex(2));
        default: return vertex(feature);
    }
}
