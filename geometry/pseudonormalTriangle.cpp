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
      pseudonormals_(pseudonormals),
      featurePoints_{p0, p1, p2, 0.5 * (p0 + p1), 0.5 * (p1 + p2), 0.5 * (p0 + p2), centroid(p0, p1, p2)} {}
