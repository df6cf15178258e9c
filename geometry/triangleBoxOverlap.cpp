#include "geometry/triangleBoxOverlap.h"

#include <algorithm>
#include <cmath>

namespace {
// The triangle (relative to the box center) and the box projected on one
// axis: separated when the intervals do not meet.
bool separatedOnAxis(const Vec3d& axis, const Vec3d (&v)[3], const Vec3d& half) {
    double p0 = dot(axis, v[0]), p1 = dot(axis, v[1]), p2 = dot(axis, v[2]);
    double radius = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
    return std::min({p0, p1, p2}) > radius || std::max({p0, p1, p2}) < -radius;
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
    for (const Vec3d& e : edges)
        for (const Vec3d& b : boxAxes)
            if (separatedOnAxis(cross(e, b), v, boxHalfSize)) return false;
    for (const Vec3d& b : boxAxes)
        if (separatedOnAxis(b, v, boxHalfSize)) return false;
    return planeMeetsBox(cross(edges[0], edges[1]), v[0], boxHalfSize);
}
