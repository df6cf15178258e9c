#include "geometry/collisionTriangle.h"
#include "geometry/pseudonormalTriangle.h"
#include "geometry/triangleBoxOverlap.h"

#include "support/captureStdout.h"

#include <gtest/gtest.h>

#include <random>

namespace {
void expectNear(const Vec3d& a, const Vec3d& b, double tolerance = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
}  // namespace

// The right triangle P0 = (0,0,0), P1 = (1,0,0), P2 = (0,2,0): its longest
// edge is P1-P2, so the local A, B, C are P1, P2, P0. One point per region.
TEST(CollisionTriangle, ClosestFeatureOfTheRightTriangle) {
    CollisionTriangle t({0, 0, 0}, {1, 0, 0}, {0, 2, 0});
    const double s5 = std::sqrt(5.0);
    struct Case {
        Vec3d point;
        int feature;
        double squaredDistance;
        Vec3d closest;
    } cases[] = {
        {{0.2, 0.2, 1}, 6, 1.0, {0.2, 0.2, 0}},
        {{-1, -1, 0}, 0, 2.0, {0, 0, 0}},
        {{2, -1, 0}, 1, 2.0, {1, 0, 0}},
        {{-0.5, 3, 0}, 2, 1.25, {0, 2, 0}},  // on the line P1-P2 beyond P2
        {{-1, 3, 2}, 2, 6.0, {0, 2, 0}},
        {{0.5, -1, 0.5}, 3, 1.25, {0.5, 0, 0}},
        {{0.5 + 2 / s5, 1 + 1 / s5, -1}, 4, 2.0, {0.5, 1, 0}},
        {{-1, 1, 0}, 5, 1.0, {0, 1, 0}},
        {{0.25, 0.5, 0}, 6, 0.0, {0.25, 0.5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y << " " << c.point.z);
        ClosestFeature f = t.closestFeature(c.point);
        EXPECT_EQ(f.feature, c.feature);
        EXPECT_NEAR(f.squaredDistance, c.squaredDistance, 1e-12);
        Vec3d w;
        ClosestFeature fw = t.closestFeatureWithWeights(c.point, w);
        EXPECT_EQ(fw.feature, f.feature);
        EXPECT_EQ(fw.squaredDistance, f.squaredDistance);
        EXPECT_NEAR(w.x + w.y + w.z, 1.0, 1e-12);
        expectNear(t.pointFromWeights(w), c.closest);
    }
    EXPECT_DOUBLE_EQ(t.sideA(), s5);
    EXPECT_DOUBLE_EQ(t.area(), 1.0);
}

// Against dense sampling of random triangles: the squared distance is never
// above the best sample and never below it by more than the sampling step
// allows; the closest point lies in the triangle at that distance.
TEST(CollisionTriangle, AgreesWithSampledDistances) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1, 1);
    auto random = [&] { return Vec3d{u(rng), u(rng), u(rng)}; };
    const int steps = 60;
    for (int trial = 0; trial < 100; ++trial) {
        Vec3d v[3] = {random(), random(), random()};
        CollisionTriangle t(v[0], v[1], v[2]);
        double longest = std::max({norm(v[1] - v[0]), norm(v[2] - v[1]), norm(v[0] - v[2])});
        for (int q = 0; q < 10; ++q) {
            Vec3d p = 2.0 * random();
            double bestSample = 1e300;
            for (int a = 0; a <= steps; ++a)
                for (int b = 0; a + b <= steps; ++b) {
                    Vec3d s = v[0] + (double(a) / steps) * (v[1] - v[0]) + (double(b) / steps) * (v[2] - v[0]);
                    bestSample = std::min(bestSample, norm(p - s));
                }
            Vec3d w;
            ClosestFeature f = t.closestFeatureWithWeights(p, w);
            double d = std::sqrt(f.squaredDistance);
            EXPECT_LE(d, bestSample + 1e-12);
            EXPECT_GE(d, bestSample - longest / steps);
            for (int k = 0; k < 3; ++k) EXPECT_GE(w[k], -1e-12);
            EXPECT_NEAR(norm(p - t.pointFromWeights(w)), d, 1e-9);
        }
    }
}

TEST(CollisionTriangle, DegenerateTrianglesOnlyWarn) {
    std::string out = captureStdout([] { CollisionTriangle t({1, 1, 1}, {1, 1, 1}, {1, 1, 1}); });
    EXPECT_NE(out.find("Warning: distance parameter a=0 is zero. Degenerate triangle?\n"), std::string::npos) << out;
    EXPECT_EQ(captureStdout([] { CollisionTriangle t({0, 0, 0}, {1, 0, 0}, {0, 2, 0}); }), "");
}

// Slivers whose normal is lost in rounding and zero-area triangles have no
// accurate frame; a sliver of measurable height has one.
TEST(CollisionTriangle, AccurateFrame) {
    const Vec3d a{0.13, 0.07, 0.02}, b{1.11, 0.19, -0.05}, off{0.05, 0.17, 1.07};
    const Vec3d onEdge = 0.37 * a + 0.63 * b;
    struct Case {
        Vec3d c;
        bool accurate;
    } cases[] = {
        {off, true},
        {onEdge + 1e-6 * (off - onEdge), true},
        {onEdge + 1e-13 * (off - onEdge), false},
        {onEdge, false},
        {b, false},
    };
    for (const Case& c : cases) {
        std::string ignored;
        ignored = captureStdout([&] { EXPECT_EQ(CollisionTriangle(a, b, c.c).hasAccurateFrame(), c.accurate); });
    }
    EXPECT_FALSE(CollisionTriangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}).hasAccurateFrame());
}

TEST(PseudonormalTriangle, FeaturePointsAndSide) {
    std::array<Vec3d, 7> normals;
    for (int f = 0; f < 7; ++f) normals[f] = {0, 0, 1};
    normals[2] = {0, 0, -1};
    PseudonormalTriangle t({0, 0, 0}, {3, 0, 0}, {0, 3, 0}, normals);
    expectNear(t.featurePoint(3), {1.5, 0, 0});
    expectNear(t.featurePoint(4), {1.5, 1.5, 0});
    expectNear(t.featurePoint(5), {0, 1.5, 0});
    expectNear(t.featurePoint(6), {1, 1, 0});
    EXPECT_TRUE(t.isBehind({1, 1, -0.5}, 6));
    EXPECT_FALSE(t.isBehind({1, 1, 0}, 6));  // zero counts as outside
    EXPECT_FALSE(t.isBehind({0, 3, -1}, 2));
}

TEST(TriangleBoxOverlap, SeparatingAxes) {
    const Vec3d center{0, 0, 0}, half{1, 1, 1};
    struct Case {
        Vec3d v0, v1, v2;
        bool overlaps;
        const char* why;
    } cases[] = {
        {{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0, 0.5, 0}, true, "inside"},
        {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}, false, "far along the box axes"},
        {{1, -3, -3}, {1, 3, -3}, {1, 0, 3}, true, "touching a face"},
        {{1.01, -3, -3}, {1.01, 3, -3}, {1.01, 0, 3}, false, "just beyond a face"},
        // Large triangles on the planes x + y + z = 3.1 and 2.9, near the corner (1, 1, 1).
        {{7.1, -2, -2}, {-2, 7.1, -2}, {-2, -2, 7.1}, false, "plane misses the corner"},
        {{6.9, -2, -2}, {-2, 6.9, -2}, {-2, -2, 6.9}, true, "plane cuts the corner"},
        {{1.5, 0.9, -5}, {1.5, 0.9, 5}, {0.9, 1.5, 0}, false, "edge cross product separates"},
        {{-5, -5, -5}, {5, -5, 5}, {0, 5, 0}, true, "large triangle through the box"},
    };
    for (const Case& c : cases) EXPECT_EQ(triangleOverlapsBox(center, half, c.v0, c.v1, c.v2), c.overlaps) << c.why;
    // A nearly collinear triangle whose edge-vertex projections differ only
    // by rounding, grazing an octant: the classic pair of projected vertices
    // decides, so the octree holds what the classic test puts there.
    EXPECT_FALSE(triangleOverlapsBox({0, 1.5, -1.5}, {0.5, 0.5, 0.5}, {0.25, 0.47991795216870503, 0.5},
                                     {0.5, 1.9523561521947765, -1},
                                     {0.3249999992314016, 0.92164941217652652, 0.050000000000000044}));
}
