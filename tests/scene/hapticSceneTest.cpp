// The haptic half of the scene assembly: the checks between files that end
// the process with a message.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scene/hapticScene.h"
#include "geometry/distanceGrid.h"
#include "io/matrixFile.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {

// Gives each test a configuration with its keys registered, an empty scene and a temporary
// directory. The registration output is captured to keep the test log quiet.
struct HapticSceneChecks : testing::Test {
    HapticSceneChecks() {
        captureStdout([&] { registerSceneKeys(options, config, false); });
        config.virtualToPhysicalPositionFactor = 1.0f;
    }

    // The key must be a buffer of kOptionStringSize characters; a longer path is cut. strncpy
    // fills the remainder with zeros, so nothing of an earlier, longer name stays behind.
    void setPath(char* key, const std::string& path) { std::strncpy(key, path.c_str(), kOptionStringSize - 1); }

    OptionFile options;
    // Zeroed before the constructor body runs, so whatever registration writes into it is kept.
    SceneConfiguration config{};
    HapticScene scene;
    TempDir dir;
};

// A polynomial of other size would make the Newmark step write past its
// arrays.
TEST_F(HapticSceneChecks, PolynomialOfOtherModesThanTheModesFileIsRefused) {
    // No file three.U is written here: the mode count comes from scene.r, and the name is needed
    // just for the message.
    setPath(config.cubicPolynomialFilename, HAPTICSIM_BINARY_DIR "/scenes/small/deformable.cubic");
    setPath(config.modesFilename, "three.U");
    scene.r = 3;
    EXPECT_EXIT(
        {
            stdoutToStderr();
            buildIntegrator(config, scene);
        },
        testing::ExitedWithCode(1), "deformable.cubic has 10 modes, but the modes file three.U has 3.");
}

// hapticsim-replay and the interactive program must step the same model.
TEST_F(HapticSceneChecks, IntegratorScalesInternalForcesByTheLowestFrequencySquared) {
    setPath(config.cubicPolynomialFilename, HAPTICSIM_BINARY_DIR "/scenes/small/deformable.cubic");
    config.baseFrequency = 12.5f;
    // The mode count must equal the 10 in the file, or the size check of the previous test would
    // end the process.
    scene.r = 10;
    captureStdout([&] { buildIntegrator(config, scene); });
    EXPECT_DOUBLE_EQ(scene.integrator->internalForceScaling(), 12.5 * 12.5);
}

TEST_F(HapticSceneChecks, PointShellModesOfThreeExtraRowsAreRefused) {
    // Four points need 12 rows. Both files have 15, so they agree with each other and 15 is still
    // a multiple of three; only the comparison with the point count can catch it.
    scene.numPoints = 4;
    const std::vector<float> values(15 * 2, 0.0f);
    const std::string modes = dir.file("m.U"), pointShell = dir.file("p.U");
    writeMatrixFloat(modes.c_str(), 15, 2, values.data());
    writeMatrixFloat(pointShell.c_str(), 15, 2, values.data());
    setPath(config.modesFilename, modes);
    setPath(config.pointShellModesFilename, pointShell);
    EXPECT_EXIT(
        {
            stdoutToStderr();
            loadModalData(config, scene);
        },
        testing::ExitedWithCode(1), "Error: assertion 15 == 12 failed \\(21\\).");
}

TEST_F(HapticSceneChecks, NonCubicFieldIsRefusedWithItsSpacings) {
    DistanceGrid grid;
    // Two cells along each axis need 3 * 3 * 3 = 27 values. The box is twice as long in z, so the
    // spacings are 0.5, 0.5 and 1.
    grid.setField(2, {0, 0, 0}, {1, 1, 2}, std::vector<float>(27, 1.0f));
    const std::string path = dir.file("field.dist");
    ASSERT_EQ(grid.save(path.c_str(), false), 0);
    setPath(config.distanceFieldFilename, path);
    // Both calls stay outside the exit check, so an exit in one of them cannot pass for the
    // refusal.
    createCamera(config, scene);
    createHapticState(config, scene);
    EXPECT_EXIT(
        {
            stdoutToStderr();
            loadContactGeometry(config, scene);
        },
        testing::ExitedWithCode(1),
        "Error: the distance field appears to have a non-cubic bounding box.\ngridX: 0.5 gridY: 0.5 gridZ: 1");
}

TEST_F(HapticSceneChecks, MissingTreeFileFailsLikeAnUnreadableOne) {
    // No path is set, so the name in the message is the one that key registration left in the
    // configuration.
    EXPECT_EXIT(
        {
            stdoutToStderr();
            loadBDTree(config, scene);
        },
        testing::ExitedWithCode(1), "Error loading __none. Exception code 1 .");
}

// The point shell is kept in floats; the mesh reader accepts any finite
// double.
TEST_F(HapticSceneChecks, PointShellCoordinatePastTheFloatRangeIsRefused) {
    // The largest float is about 3.4e38, so 1e39 is finite as a double but not as a float. The
    // message counts vertices from one.
    setPath(config.deformablePointShellFilename, dir.write("shell.obj", "v 0 0 0\nv 0 1e39 0\nv 1 0 0\n"));
    EXPECT_EXIT(
        {
            stdoutToStderr();
            loadPointShell(config, scene);
        },
        testing::ExitedWithCode(1), "Error: vertex 2 of .*shell.obj has a coordinate too large for a float.");
    // Just inside the range, so it must load. The refused load ran in a child process and left
    // this scene untouched.
    setPath(config.deformablePointShellFilename, dir.write("fine.obj", "v 0 0 0\nv 0 3e38 0\nv 1 0 0\n"));
    captureStdout([&] { loadPointShell(config, scene); });
    EXPECT_EQ(scene.numPoints, 3);
    // Coordinates are stored three to a point, so index 4 is the y of the second point.
    EXPECT_FLOAT_EQ(scene.restPositions[4], 3e38f);
}

}  // namespace
