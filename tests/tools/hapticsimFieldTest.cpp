/*
 * Runs the hapticsim-field program on small field files and compares its exit status and printed
 * text with values worked out by hand. The fixture writes a unit sphere's distances in two file
 * kinds to a fresh temporary folder for each test; the tests add damaged files of their own. The
 * statuses expected are 0 for success, 1 for a field that is refused or fails the check, and 2 for
 * bad arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../geometry/fieldFixtures.h"
#include "geometry/closestPointGrid.h"
#include "support/runProgram.h"
#include "support/tempDir.h"

using namespace fieldFixtures;

namespace {

using ToolRun = ProgramRun;

ToolRun runField(const std::string& arguments) { return runProgram(std::string(HAPTICSIM_BINARY_DIR "/hapticsim-field ") + arguments); }

// The box is 4 wide, so resolution 4 gives a spacing of 1 and puts the vertices on whole
// coordinates, where the sphere's distances are easy to work out.
const Box kMin{-2, -2, -2};
const Box kMax{2, 2, 2};

class HapticsimField : public testing::Test {
protected:
    void SetUp() override {
        const std::vector<double> values = sampleVertices(4, kMin, kMax, sphereDistance(1.0));
        plain_ = dir_.write("sphere.dist", fieldFileBytes(0, 4, 4, kMin, kMax, values));
        std::vector<double> points;
        // The closest points are only filler, the distance repeated three times; the one test that
        // uses this file looks at the kind and precision that info prints.
        for (double v : values)
            points.insert(points.end(), {v, v, v});
        closest_ = dir_.write("closest.dist", fieldFileBytes(-4, -4, 4, kMin, kMax, values, points));
    }
    TempDir dir_;
    std::string plain_, closest_;
};

TEST_F(HapticsimField, InfoDescribesBothKinds) {
    ToolRun run = runField("info " + plain_);
    EXPECT_EQ(run.status, 0);
    // The smallest value is the centre's, 0 - 1 = -1. A box corner gives sqrt(12) - 1, which as a
    // float prints 2.46410155, and the middle of a face gives the boundary minimum, 2 - 1 = 1.
    EXPECT_EQ(run.output, "File: " + plain_ +
                           "\nKind: distance grid\nPrecision: double\nResolution: 4\n"
                           "Box minimum: -2 -2 -2\nBox maximum: 2 2 2\nGrid spacing: 1 1 1\n"
                           "Smallest value: -1\nLargest value: 2.46410155\nSmallest boundary value: 1\n");
    run = runField("info " + closest_);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Kind: closest-point grid\nPrecision: float\n"), std::string::npos) << run.output;
}

TEST_F(HapticsimField, CheckRunsTheSanityCheck) {
    ToolRun run = runField("check " + plain_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, ".....\nSuccess: sanity check passed.\n");
    DistanceGrid broken;
    std::vector<float> v(27, 0.0f);
    // Index 13 of the 3 x 3 x 3 vertices is the centre. Its value differs by 5 from the other 26,
    // yet the farthest of them is only 2 * sqrt(3), about 3.46, away, which no distance field
    // allows. The 52 errors expected are twice these 26 pairs.
    v[13] = 5.0f;
    broken.setField(2, kMin, kMax, v);
    const std::string path = dir_.file("broken.dist");
    ASSERT_EQ(broken.save(path.c_str(), false), 0);
    run = runField("check " + path);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Encountered 52 possible errors."), std::string::npos) << run.output;
}

TEST_F(HapticsimField, QueryPrintsTheServoDistancePerPoint) {
    const ToolRun run = runField("query " + plain_ + " 0 0 0  1 0 0  0.5 0 0  5 0 0  2 2 2");
    EXPECT_EQ(run.status, 0);
    // Centre, a vertex on the sphere, halfway between them, 3 beyond the box
    // (boundary minimum 1), the box corner.
    EXPECT_EQ(run.output, "-1\n0\n-0.5\n4\n2.46410155\n");
}

TEST_F(HapticsimField, ReportsUnreadableFilesAndBadArguments) {
    // The header gives resolution 4, but only two values follow.
    const std::string cut = dir_.write("cut.dist", fieldFileBytes(-4, 4, 4, kMin, kMax, {1.0, 2.0}));
    for (const std::string& command : {"info " + cut, "check " + dir_.file("missing.dist"), "query " + cut + " 0 0 0"}) {
        const ToolRun run = runField(command);
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.output.find("Error loading the distance field from "), std::string::npos) << command << run.output;
    }
    EXPECT_NE(runField("info " + cut).output.find("its header announces"), std::string::npos);
    // A field with a not-a-number, and a directory, are refused by every
    // command that loads a field.
    std::vector<double> values(27, 1.0);
    // One bad value among the 27 must be enough for the file to be refused.
    values[5] = std::nan("");
    const std::string nanField = dir_.write("nan.dist", fieldFileBytes(-2, 2, 2, kMin, kMax, values));
    for (const std::string& path : {nanField, dir_.path().string()}) {
        const ToolRun run = runField("check " + path);
        EXPECT_EQ(run.status, 1) << path;
        EXPECT_NE(run.output.find("Error loading the distance field from "), std::string::npos) << run.output;
    }
    // In turn: no command, an unknown one, a point with two coordinates, a coordinate that is no
    // number, and a missing file name. Only the fourth may answer with the message about "x"
    // instead of the usage.
    for (const std::string& command : {std::string(""), std::string("frobnicate"), "query " + plain_ + " 1 2",
                                       "query " + plain_ + " 1 2 x", std::string("info")}) {
        const ToolRun run = runField(command);
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_TRUE(run.output.find("Usage") != std::string::npos ||
                    run.output == "Error: \"x\" is not a finite number.\n")
            << command << run.output;
    }
    // A NaN would pass the box test and be looked up inside the grid.
    for (const char* coordinate : {"nan", "-inf", "infinity", "1e39"}) {
        // 1e39 is finite as a double but beyond the float range, which ends near 3.4e38, so it is
        // refused like the infinities.
        const ToolRun run = runField("query " + plain_ + " 0 " + coordinate + " 0");
        EXPECT_EQ(run.status, 2) << coordinate;
        EXPECT_EQ(run.output, std::string("Error: \"") + coordinate + "\" is not a finite number.\n");
    }
    EXPECT_EQ(runField("--help").status, 0);
}

TEST_F(HapticsimField, QueryRefusesResolutionsThatAreNotPowersOfTwo) {
    const std::string path =
        dir_.write("six.dist", fieldFileBytes(-6, 6, 6, kMin, kMax, sampleVertices(6, kMin, kMax, sphereDistance(1.0))));
    // The exact match also shows that the file gets past loading, as the loading error is not
    // printed, and that no distance comes out before the refusal.
    const ToolRun run = runField("query " + path + " 0 0 0");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "Error: resolution (6) is not a power of 2.\n");
}

}  // namespace
