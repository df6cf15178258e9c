// hapticsim-replay on a scene whose held tool deforms (prepared by the
// test with hapticsim-prep --deformable-tool): contact deforms the tool
// (q2 leaves zero) unless the field is switched off, and the coupling's
// saturation has a voxel to work with although the mode has no voxel map.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "io/matrixFile.h"
#include "support/replayFigures.h"
#include "support/runProgram.h"
#include "support/tempDir.h"

namespace {

class ReplayField : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        const ProgramRun prep = runProgram(
            "'" HAPTICSIM_BINARY_DIR "/hapticsim-prep' blob --young 2000 --modes 6 --derivatives 2 --points 2000 "
            "--field-resolution 32 --deformable-tool --tool-young 4000 --tool-modes 4 --out '" +
            dir->file("scene") + "'");
        ASSERT_EQ(prep.status, 0) << prep.output;
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    static ProgramRun replay(const std::string& arguments) {
        return runProgram("cd '" + dir->file("scene") + "' && '" HAPTICSIM_BINARY_DIR "/hapticsim-replay' " +
                          arguments + " </dev/null");
    }

    static TempDir* dir;
};

TempDir* ReplayField::dir = nullptr;

// The largest |entry| of rows [from, to) of a --q-out file.
float largestOfRows(const std::string& path, int from, int to, int& rows) {
    int columns = 0;
    std::vector<float> q;
    EXPECT_EQ(readMatrixFloat(path.c_str(), rows, columns, q), 0);
    float largest = 0.0f;
    for (int c = 0; c < columns; ++c)
        for (int i = from; i < std::min(to, rows); ++i) largest = std::max(largest, std::fabs(q[c * rows + i]));
    return largest;
}

// With the field, --q-out holds the object's 6 coordinates, then the
// tool's 4.
TEST_F(ReplayField, ContactDeformsTheToolUnlessTheFieldIsOff) {
    const ProgramRun on = replay("scene.config --q-out on.matrix");
    ASSERT_EQ(on.status, 0) << on.output;
    EXPECT_EQ(on.output.find("degenerate"), std::string::npos);
    const auto f = replayFigures(on.output);
    EXPECT_GT(f.at("max_points_in_contact"), 0);
    EXPECT_GT(f.at("max_abs_q2"), 0.0);
    EXPECT_GT(f.at("field_newmark_us_mean"), 0.0);
    EXPECT_GT(f.at("max_held_object_displacement_mm"), 0.0);
    int rows = 0;
    EXPECT_GT(largestOfRows(dir->file("scene/on.matrix"), 0, 6, rows), 0.0f);
    // max_abs_q2 is printed to 6 digits.
    EXPECT_NEAR(largestOfRows(dir->file("scene/on.matrix"), 6, 10, rows), f.at("max_abs_q2"), 1e-5 * f.at("max_abs_q2"));
    EXPECT_EQ(rows, 10);

    const ProgramRun off = replay("scene.config --field-off --q-out off.matrix");
    ASSERT_EQ(off.status, 0) << off.output;
    const auto g = replayFigures(off.output);
    EXPECT_GT(g.at("max_points_in_contact"), 0);
    EXPECT_EQ(g.at("max_abs_q2"), 0.0);
    EXPECT_EQ(g.at("max_held_object_displacement_mm"), 0.0);
    EXPECT_GT(largestOfRows(dir->file("scene/off.matrix"), 0, 6, rows), 0.0f);
    EXPECT_EQ(largestOfRows(dir->file("scene/off.matrix"), 6, 10, rows), 0.0f);
}

}  // namespace
