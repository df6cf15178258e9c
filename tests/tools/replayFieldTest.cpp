// hapticsim-replay on a scene whose held tool deforms (prepared by the
// test with hapticsim-prep --deformable-tool): contact deforms the tool
// (q2 leaves zero) unless the field is switched off, and the coupling's
// saturation has a voxel to work with although the mode has no voxel map.

#include <gtest/gtest.h>

#include <string>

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

TEST_F(ReplayField, ContactDeformsTheToolUnlessTheFieldIsOff) {
    const ProgramRun on = replay("scene.config");
    ASSERT_EQ(on.status, 0) << on.output;
    EXPECT_EQ(on.output.find("degenerate"), std::string::npos);
    const auto f = replayFigures(on.output);
    EXPECT_GT(f.at("max_points_in_contact"), 0);
    EXPECT_GT(f.at("max_abs_q2"), 0.0);
    EXPECT_GT(f.at("field_newmark_us_mean"), 0.0);

    const ProgramRun off = replay("scene.config --field-off");
    ASSERT_EQ(off.status, 0) << off.output;
    const auto g = replayFigures(off.output);
    EXPECT_GT(g.at("max_points_in_contact"), 0);
    EXPECT_EQ(g.at("max_abs_q2"), 0.0);
}

}  // namespace
