#pragma once
// The frame of the single-precision lower bounds of the closest-triangle
// search (geometry/shellBounds.h, geometry/triangleBounds.h), and what keeps
// them below the exact distances. Positions are stored relative to an origin
// (the root box's centre) and in units of a scale (its diagonal), so that
// any mesh whose box fits in doubles gives coordinates near 1 and squared
// distances far from the float range's ends. Stored extents are rounded
// outwards, and each query's bounds are reduced by a slack that covers the
// rounding of the kernels.

#include "mesh/vec3d.h"

#include <cmath>
#include <limits>

// A query point in the frame, in floats, and the slack of its bounds.
struct BoundQuery {
    float x, y, z;
    float slack;
};

class BoundFrame {
public:
    // A scale of 0 (or one that is not a number) is taken as 1.
    BoundFrame(const Vec3d& origin, double scale)
        : origin_(origin), scale_(scale > 0 && std::isfinite(scale) ? scale : 1.0) {}

    Vec3d position(const Vec3d& p) const { return (p - origin_) * (1.0 / scale_); }
    double length(double l) const { return l / scale_; }
    // A squared bound of the frame in the units of the mesh.
    double squaredFromFrame(float b) const { return b * scale_ * scale_; }
    // A squared length of the mesh as a float of the frame at least as large.
    float squaredToFrame(double l) const { return atLeast(l / (scale_ * scale_)); }

    // The query at p, the stored points being at most `farthest` from the
    // origin of the frame; margin (in the mesh's units) is what the exact
    // distances may lie below the true ones. A point too far for floats
    // gets an infinite slack: every bound is 0 then.
    BoundQuery query(const Vec3d& p, double farthest, double margin) const {
        const Vec3d local = position(p);
        const double distance = norm(local);
        if (!(distance < kFarthestQuery)) return {0.0f, 0.0f, 0.0f, kInfinity};
        return {static_cast<float>(local.x), static_cast<float>(local.y), static_cast<float>(local.z),
                atLeast(kRelativeSlack * (distance + farthest) + length(margin))};
    }

    // The rounding of a kernel stays below about 20 units in the last place
    // (2^-24 each) of the magnitudes it subtracts: the query's and the
    // stored points' distances from the origin. The slack is several times
    // that.
    static constexpr double kRelativeSlack = 1e-5;
    // Sums of squares are shrunk by this much for their own rounding.
    static constexpr float kShrink = 1.0f - 1e-5f;
    // Stored centres and axes move by a few units in the last place when
    // rounded to floats; the extents measured from them are widened by
    // this fraction of the sizes involved.
    static constexpr double kRoundingWidening = 1e-6;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

private:
    // Squares of distances below this stay far inside the float range.
    static constexpr double kFarthestQuery = 1e15;

    // A non-negative x as a float at least as large, cheaply.
    static float atLeast(double x) { return x < 1e38 ? static_cast<float>(x * (1.0 + 1e-6)) : kInfinity; }

    Vec3d origin_;
    double scale_;
};
