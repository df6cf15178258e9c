#include "geometry/collisionTriangle.h"
#include "geometry/shellBounds.h"
#include "geometry/triangleBounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

namespace {
struct Triangle3 {
    Vec3d p0, p1, p2;
};

// Triangles of every shape around the origin, about unit size: acute,
// right, obtuse, long and thin, nearly flat.
std::vector<Triangle3> someTriangles(std::mt19937& random) {
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    auto point = [&] { return Vec3d{coordinate(random), coordinate(random), coordinate(random)}; };
    std::vector<Triangle3> triangles = {
        {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0.5, 1e-3, 0}},
        {{-1, 0, 0.2}, {1, 0, 0.2}, {0, 0.05, 0.3}},
        {{0.3, 0.1, -0.2}, {-0.4, 0.5, 0.1}, {0.1, -0.6, 0.4}},
    };
    for (int t = 0; t < 40; ++t) triangles.push_back({point(), point(), point()});
    return triangles;
}

// Points near, on and far from a triangle: random ones around it, its
// vertices, points in its plane and straight above its centroid.
std::vector<Vec3d> pointsAround(const Triangle3& t, std::mt19937& random) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const Vec3d centroid = (1.0 / 3.0) * (t.p0 + t.p1 + t.p2);
    const Vec3d normal = normalized(cross(t.p1 - t.p0, t.p2 - t.p0));
    std::vector<Vec3d> points = {t.p0, t.p1, t.p2, centroid, centroid + 1e-9 * normal, centroid + 100.0 * normal};
    for (double reach : {1e-6, 0.1, 1.0, 3.0, 50.0})
        for (int k = 0; k < 10; ++k) {
            const Vec3d offset{unit(random), unit(random), unit(random)};
            points.push_back(centroid + reach * offset);
            points.push_back(centroid + reach * (offset - dot(offset, normal) * normal));  // in the plane
        }
    return points;
}

// A valid shell around the triangles: their box, and a cylinder across an
// axis of any direction (here the first triangle's normal).
Shell shellAround(const std::vector<Triangle3>& triangles) {
    Shell s{{DBL_MAX, DBL_MAX, DBL_MAX}, {-DBL_MAX, -DBL_MAX, -DBL_MAX}, {}, {}, DBL_MAX, -DBL_MAX, 0.0, false};
    s.normal = normalized(cross(triangles[0].p1 - triangles[0].p0, triangles[0].p2 - triangles[0].p0));
    for (const Triangle3& t : triangles)
        for (const Vec3d* v : {&t.p0, &t.p1, &t.p2})
            for (int a = 0; a < 3; ++a) {
                s.lo[a] = std::min(s.lo[a], (*v)[a]);
                s.hi[a] = std::max(s.hi[a], (*v)[a]);
            }
    s.center = 0.5 * (s.lo + s.hi);
    for (const Triangle3& t : triangles)
        for (const Vec3d* v : {&t.p0, &t.p1, &t.p2}) {
            const double along = dot(s.normal, *v - s.center);
            s.low = std::min(s.low, along);
            s.high = std::max(s.high, along);
            s.radius = std::max(s.radius, norm(*v - s.center - along * s.normal));
        }
    return s;
}
}  // namespace

// The single-precision bounds never exceed the exact squared distances the
// search compares them with, wherever the mesh lies and whatever its size
// (the frame's origin and scale); and they are tight where they should be,
// over a triangle's face, so a bound that gives up (0 everywhere) shows.
TEST(SearchBounds, StayBelowTheExactDistancesInEveryFrame) {
    struct Frame {
        double scale;
        Vec3d offset;
    } frames[] = {{1.0, {}}, {1e-25, {}}, {1e25, {3e25, 0, -1e25}}, {1.0, {2e6, -1e6, 5e5}}, {3e-4, {0.1, 0.2, 0.3}}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << "scale " << f.scale << " offset " << f.offset.x);
        std::mt19937 random(7);
        std::vector<Triangle3> triangles = someTriangles(random);
        for (Triangle3& t : triangles)
            for (Vec3d* v : {&t.p0, &t.p1, &t.p2}) *v = f.scale * *v + f.offset;
        // The search's frame: the root box's centre and diagonal.
        const BoundFrame frame(f.offset, 2 * std::sqrt(3.0) * f.scale);
        const double margin = 1e-7 * f.scale;
        TriangleBoundBlocks discs(frame);
        const int run = discs.beginRun();
        for (const Triangle3& t : triangles) discs.push(t.p0, t.p1, t.p2, false);
        ShellBlocks shells(frame);
        const int shellRun = shells.beginRun();
        for (std::size_t first = 0; first < triangles.size(); first += 5)
            shells.push(shellAround({triangles.begin() + first, triangles.begin() + std::min(first + 5, triangles.size())}));
        const int shellCount = static_cast<int>((triangles.size() + 4) / 5);
        const double farthest = std::max(discs.farthest(), shells.farthest());

        const int count = static_cast<int>(triangles.size());
        std::vector<float> bounds(count + kTrianglesPerBlock), shellBounds(shellCount + kShellsPerBlock);
        std::vector<std::uint32_t> below(count / kTrianglesPerBlock + 1);
        for (const Triangle3& around : triangles)
            for (const Vec3d& p : pointsAround(around, random)) {
                const BoundQuery q = frame.query(p, farthest, margin);
                const float limit = frame.squaredToFrame(1.0 * f.scale * f.scale);
                discs.squaredLowerBounds(q, limit, run, count, bounds.data(), below.data());
                shells.squaredLowerBounds(q, shellRun, shellCount, shellBounds.data());
                for (int t = 0; t < count; ++t) {
                    const CollisionTriangle exact(triangles[t].p0, triangles[t].p1, triangles[t].p2);
                    const double d2 = exact.closestFeature(p).squaredDistance;
                    const double bound = frame.squaredFromFrame(bounds[t]);
                    ASSERT_LE(bound, d2) << "triangle " << t << " at " << p.x << " " << p.y << " " << p.z;
                    ASSERT_LE(frame.squaredFromFrame(shellBounds[t / 5]), d2) << "shell of triangle " << t;
                    EXPECT_EQ((below[t / kTrianglesPerBlock] >> (t % kTrianglesPerBlock)) & 1u,
                              bounds[t] <= limit ? 1u : 0u);
                }
            }
        // Over the face, the disc's bound is the distance to the plane.
        for (const Triangle3& t : triangles) {
            const Vec3d normal = normalized(cross(t.p1 - t.p0, t.p2 - t.p0));
            const Vec3d above = (1.0 / 3.0) * (t.p0 + t.p1 + t.p2) + 0.5 * f.scale * normal;
            const BoundQuery q = frame.query(above, farthest, margin);
            discs.squaredLowerBounds(q, 0.0f, run, count, bounds.data(), below.data());
            const double d2 = CollisionTriangle(t.p0, t.p1, t.p2).closestFeature(above).squaredDistance;
            EXPECT_GE(frame.squaredFromFrame(bounds[&t - triangles.data()]), 0.999 * d2);
        }
    }
}

// A triangle that bounds nothing gets 0, lanes past the run infinity; a
// shell that bounds nothing gets 0 too. A point past the range of floats
// is bounded by 0 everywhere.
TEST(SearchBounds, UnboundedLanesEmptyLanesAndFarPoints) {
    const BoundFrame frame({0, 0, 0}, 1.0);
    TriangleBoundBlocks discs(frame);
    const int run = discs.beginRun();
    discs.push({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false);
    discs.push({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true);
    ShellBlocks shells(frame);
    const int shellRun = shells.beginRun();
    Shell unbounded{};
    unbounded.unbounded = true;
    shells.push(unbounded);
    float bounds[kTrianglesPerBlock], shellBounds[kShellsPerBlock];
    std::uint32_t below[1];
    const BoundQuery q = frame.query({0.2, 0.2, 5.0}, 1.0, 0.0);
    discs.squaredLowerBounds(q, 1e30f, run, 2, bounds, below);
    shells.squaredLowerBounds(q, shellRun, 1, shellBounds);
    EXPECT_NEAR(bounds[0], 25.0f, 1e-3f);
    EXPECT_EQ(bounds[1], 0.0f);
    EXPECT_EQ(bounds[2], std::numeric_limits<float>::infinity());
    EXPECT_EQ(below[0], 3u);
    EXPECT_EQ(shellBounds[0], 0.0f);
    EXPECT_EQ(shellBounds[1], std::numeric_limits<float>::infinity());

    const BoundQuery far = frame.query({1e300, 0, 0}, 1.0, 0.0);
    discs.squaredLowerBounds(far, 0.0f, run, 2, bounds, below);
    EXPECT_EQ(bounds[0], 0.0f);
}
