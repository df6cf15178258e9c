#include <gtest/gtest.h>

#include <cmath>

#include "fieldFixtures.h"
#include "geometry/closestPointGrid.h"
#include "support/captureStdout.h"

using namespace fieldFixtures;

namespace {

const Box kMin{0.0, 0.0, 0.0};
const Box kMax{2.0, 2.0, 2.0};

TEST(SanityCheck, TrueDistanceFieldPasses) {
    DistanceGrid grid;
    fillGrid(grid, 2, kMin, kMax, sphereDistance(0.7));
    bool passed = false;
    const std::string out = captureStdout([&] { passed = grid.sanityCheck(); });
    EXPECT_TRUE(passed);
    EXPECT_EQ(out, "...\nSuccess: sanity check passed.\n");
}

TEST(SanityCheck, ReportsTheLargestViolationsCountedFromBothVertices) {
    // Unit spacing, all values zero but two: vertex (1,1,1) jumps by 3 and
    // vertex (0,0,0) by 1.5, so the worst pairs involve (1,1,1) along an axis.
    DistanceGrid grid;
    std::vector<float> v(27, 0.0f);
    v[1 + 3 * (1 + 3 * 1)] = 3.0f;
    v[0] = 1.5f;
    grid.setField(2, kMin, kMax, v);
    bool passed = true;
    const std::string out = captureStdout([&] { passed = grid.sanityCheck(); });
    EXPECT_FALSE(passed);
    // (1,1,1) exceeds every one of its 26 neighbours (|3 - 0| > sqrt(3)),
    // except (0,0,0) where the change 1.5 stays under sqrt(3); (0,0,0)
    // violates toward its three axis neighbours and its three face diagonals.
    // Each pair is counted from both ends: (25 + 6) * 2 = 62.
    const std::string expectedHead =
        "...\nEncountered 62 possible errors. Largest top 3 errors (or all errors if fewer):\n"
        "Distance field change too large. [1,1,0] to [1,1,1] Dist 1: 0 Dist 2: 3 Reported change in distance "
        "field: 3 Grid distance: 1 Relative error: 2\n";
    EXPECT_EQ(out.substr(0, expectedHead.size()), expectedHead);
    // Three report lines, all with the axis-neighbour relative error 2.
    int lines = 0;
    for (std::size_t p = out.find("Distance field change"); p != std::string::npos;
         p = out.find("Distance field change", p + 1))
        ++lines;
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(out.find("Relative error: 0."), std::string::npos);
}

TEST(SanityCheck, FewerViolationsThanTheListPrintsOnlyThose) {
    DistanceGrid grid;
    std::vector<float> v(8, 0.0f);
    v[7] = 2.5f;  // (1,1,1): only its three axis pairs (spacing 2) violate.
    grid.setField(1, kMin, kMax, v);
    std::string out = captureStdout([&] { EXPECT_FALSE(grid.sanityCheck()); });
    EXPECT_NE(out.find("Encountered 6 possible errors."), std::string::npos) << out;
    EXPECT_NE(out.find("Relative error: 0.25\n"), std::string::npos) << out;
}

TEST(SanityCheck, ClosestPointGridFlagsDistancesBeyondTheirClosestPoint) {
    ClosestPointGrid grid;
    fillGrid(grid, 1, kMin, kMax, [](double x, double, double) { return x; });
    // Closest points on the plane x = 0: distance equals the norm everywhere.
    std::vector<float> points;
    for (int k = 0; k <= 1; ++k)
        for (int j = 0; j <= 1; ++j)
            for (int i = 0; i <= 1; ++i)
                points.insert(points.end(), {0.0f, 2.0f * j, 2.0f * k});
    grid.setClosestPoints(points);
    std::string out = captureStdout([&] { EXPECT_TRUE(grid.sanityCheck()); });
    EXPECT_EQ(out, "..\nSuccess: sanity check passed.\n");

    points[3 * 5 + 0] = 0.5f;  // vertex (1,0,1): distance 2, closest point only 1.5 away
    grid.setClosestPoints(points);
    out = captureStdout([&] { EXPECT_FALSE(grid.sanityCheck()); });
    EXPECT_EQ(out, "..\nSuccess: sanity check passed.\n(i,j,k)=(1,0,1): distance=2 | norm of closest vector=1.5\n");
}

// A not-a-number passes every comparison the check makes, and an empty
// grid has nothing to check: both fail instead of reporting success.
TEST(SanityCheck, NonFiniteValuesAndEmptyGridsFail) {
    DistanceGrid empty;
    std::string out = captureStdout([&] { EXPECT_FALSE(empty.sanityCheck()); });
    EXPECT_EQ(out, "Error: the distance grid is empty.\n");
    EXPECT_TRUE(std::isnan(empty.minimumBoundaryValue()));
    ClosestPointGrid emptyClosest;
    captureStdout([&] { EXPECT_FALSE(emptyClosest.sanityCheck()); });

    for (float bad : {std::nanf(""), HUGE_VALF}) {
        DistanceGrid grid;
        std::vector<float> v(27, 0.0f);
        v[4] = bad;
        grid.setField(2, kMin, kMax, v);
        out = captureStdout([&] { EXPECT_FALSE(grid.sanityCheck()); });
        EXPECT_EQ(out, "Error: the distance grid holds a value that is not finite at vertex 4.\n");
    }

    ClosestPointGrid closest;
    fillGrid(closest, 1, kMin, kMax, [](double x, double, double) { return x; });
    std::vector<float> points(24, 0.0f);
    points[7] = std::nanf("");
    closest.setClosestPoints(points);
    out = captureStdout([&] { EXPECT_FALSE(closest.sanityCheck()); });
    EXPECT_NE(out.find("Error: the distance grid holds a closest point that is not finite at vertex 2.\n"),
              std::string::npos)
        << out;
}

}  // namespace
