#include "geometry/triangleBoxOverlap.h"

#include <algorithm>
#include <cmath>

namespace {
// For the axis edge e x box axis a, the two vertices (relative to the box
// center) that are projected: the one off the edge and one on it. Both ends
// of the edge project alike but for rounding, so the choice decides touching
// cases; it is the classic test's.
constexpr int kProjected[3][3][2] = {
    {{0, 2}, {0, 2}, {1, 2}},  // e0 = v1 - v0, with the x, y and z axes
    {{0, 2}, {0, 2}, {0, 1}},  // e1 = v2 - v1
    {{0, 1}, {0, 1}, {1, 2}},  // e2 = v0 - v2
};

// The triangle's projections [lo, hi] on an axis against the box's: separated
// when the intervals do not meet.
bool separated(double lo, double hi, const Vec3d& axis, const Vec3d& half) {
    double radius = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
    return lo > radius || hi < -radius;
}

// Whether the plane through `point` with `normal` meets the box centered at
// the origin: test the box corners nearest and farthest along the normal.
bool planeMeetsBox(const Vec3d& normal, const Vec3d& point, const Vec3d& half) {
    Vec3d nearest, farthest;
    for (int a = 0; a < 3; ++a) {
        nearest[a] = normal[a] > 0 ? -half[a] - point[a] : half[a] - point[a];
        farthest[a] = normal[a] > 0 ? half[a] - point[a] : -half[a] - point[a];
    }
    if (dot(normal, nearest) > 0) return false;
    return dot(normal, farthest) >= 0;
}
}  // namespace

bool triangleOverlapsBox(const Vec3d& boxCenter, const Vec3d& boxHalfSize, const Vec3d& v0, const Vec3d& v1,
                         const Vec3d& v2) {
    const Vec3d v[3] = {v0 - boxCenter, v1 - boxCenter, v2 - boxCenter};
    const Vec3d edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    const Vec3d boxAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The box's own axes first: they are the cheapest tests and separate
    // most pairs (the answer does not depend on the order).
    for (int a = 0; a < 3; ++a)
        if (separated(std::min({v[0][a], v[1][a], v[2][a]}), std::max({v[0][a], v[1][a], v[2][a]}), boxAxes[a],
                      boxHalfSize))
            return false;
    for (int e = 0; e < 3; ++e) {
        for (int a = 0; a < 3; ++a) {
            Vec3d axis = cross(edges[e], boxAxes[a]);
            double p = dot(axis, v[kProjected[e][a][0]]), q = dot(axis, v[kProjected[e][a][1]]);
            if (separated(std::min(p, q), std::max(p, q), axis, boxHalfSize)) return false;
        }
    }
    return planeMeetsBox(cross(edges[0], edges[1]), v[0], boxHalfSize);
}
