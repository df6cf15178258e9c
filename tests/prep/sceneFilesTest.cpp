// Every file of the small scene loads with the system's own loaders and
// agrees with the others, and the demo trajectory brings the tool into
// contact with the point shell.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "config/sceneConfiguration.h"
#include "device/simulatedDeviceSettings.h"
#include "geometry/distanceGrid.h"
#include "geometry/fastDistanceField.h"
#include "io/matrixFile.h"
#include "io/optionFile.h"
#include "mesh/polygonMesh.h"
#include "reduced/cubicPolynomialForces.h"
#include "smallScene.h"
#include "support/captureStdout.h"

namespace {

// Reads the scene's configuration afresh for each test, then mostly follows the file names in it
// to the meshes, matrices, sound tables and distance field. SetUp must succeed first, since those
// names come from scene, and path turns each into a full path. The files are checked against one
// another: matrix rows against vertex counts, columns against the number of modes, table entries
// against the point shell. The last test joins several of them, moving the tool's distance field
// along the demo trajectory and measuring its distance to the shell's points through
// closestDistance.
class SmallScene : public testing::Test {
protected:
    void SetUp() override {
        OptionFile file;
        // Ties the keys to the fields of scene, so it has to come before the read that fills them.
        registerSceneKeys(file, scene, false);
        captureStdout([&] { status = file.readOptionFile(smallScene("scene.config").c_str()); });
        // A fatal failure in SetUp keeps the test body from running on a half-filled scene.
        ASSERT_EQ(status, 0) << "every required key is present and well formed";
    }
    std::string path(const char* name) const { return smallScene(name); }
    SceneConfiguration scene{};
    // Starts as a failure, so only a result from the read itself can pass the check in SetUp.
    int status = -1;
};

// Returns the rows and hands back the columns through the argument. The rows start at -1, which
// can never equal three times a vertex count.
int matrixRows(const std::string& path, int& columns) {
    int rows = -1;
    std::vector<float> data;
    EXPECT_EQ(readMatrixFloat(path.c_str(), rows, columns, data), 0) << path;
    return rows;
}

TEST_F(SmallScene, MatricesAgreeWithTheMeshesAndThePolynomial) {
    PolygonMesh shell(path(scene.deformablePointShellFilename), false);
    PolygonMesh deformable(path(scene.deformableObjectFilename), false);
    int r = 0, columns = 0;
    // Three rows per vertex, one for each axis: 500 vertices need 1500 rows. This call also sets
    // r, which the checks below compare with, so it stays first.
    EXPECT_EQ(matrixRows(path(scene.modesFilename), r), 3 * deformable.numVertices());
    EXPECT_EQ(matrixRows(path(scene.pointShellModesFilename), columns), 3 * shell.numVertices());
    EXPECT_EQ(columns, r);
    EXPECT_EQ(matrixRows(path(scene.pointShellNormalCorrectionFilename), columns), 3 * shell.numVertices());
    EXPECT_EQ(columns, r);
    CubicPolynomialForces cubic = CubicPolynomialForces::load(path(scene.cubicPolynomialFilename).c_str());
    EXPECT_EQ(cubic.r(), r);
    std::ifstream normals(path(scene.pointShellNormalsFilename));
    int count = 0;
    // The normals file opens with its count, which is enough here; the normals themselves are not
    // read.
    normals >> count;
    EXPECT_EQ(count, shell.numVertices());
    EXPECT_GT(scene.baseFrequency, 0.0f);
}

TEST_F(SmallScene, ConfigurationFilesParse) {
    char deviceName[kOptionStringSize];
    OptionFile phantom;
    phantom.registerOption("phantomName", deviceName);
    SimulatedDeviceSettings device;
    captureStdout([&] {
        EXPECT_EQ(phantom.readOptionFile(path("configFiles/phantomName.txt").c_str()), 0);
        EXPECT_EQ(loadSimulatedDeviceSettings(path("configFiles/simulatedDevice.txt").c_str(), device), 0);
    });
    EXPECT_EQ(device.trajectoryFile, std::string("__none"));

    // The lighting keys, registered as the lighting reader does.
    OptionFile lighting;
    float intensity[9] = {};
    // Flags 0 to 4 take the global switches and light n takes 6 + n. In intensity, the lights take
    // 0 to 7 and the global ambient term takes 8.
    bool flags[6 + 8] = {};
    float position[8][4] = {};
    const char* global[] = {"localViewer", "twoSidedLighting", "enableAmbientTerm", "enableDiffuseTerm",
                            "enableSpecularTerm"};
    lighting.registerOptionalOption("globalAmbientIntensity", &intensity[8], 0.0f);
    for (int i = 0; i < 5; ++i) lighting.registerOptionalOption(global[i], &flags[i], true);
    for (int light = 0; light < 8; ++light) {
        std::string c = std::to_string(light);
        lighting.registerOptionalOption(("lightEnabled_" + c).c_str(), &flags[6 + light], false);
        for (int a = 0; a < 4; ++a)
            lighting.registerOptionalOption(("position_" + c + "_" + "XYZ"[a] + (a == 3 ? "DIR" : "")).c_str(),
                                            &position[light][a], 0.0f);
        lighting.registerOptionalOption(("lightIntensity_" + c).c_str(), &intensity[light], 1.0f);
    }
    captureStdout([&] { EXPECT_EQ(lighting.readOptionFile(path(scene.lightingConfigFilename).c_str()), 0); });
    // Light 0 is off by default, so a true value here can only have come from the file.
    EXPECT_TRUE(flags[6]);
}

TEST_F(SmallScene, SoundFilesMatchTheSoundModes) {
    OptionFile sound;
    char modes[kOptionStringSize], neighbours[kOptionStringSize], frequencies[kOptionStringSize];
    char amplitudes[kOptionStringSize], decay[kOptionStringSize];
    float lowest = 0, decayScaling = 0, amplitudeScaling = 0;
    int simulated = 0;
    sound.registerOption("modesFilename", modes);
    sound.registerOption("FEMNearestNeighborsFilename", neighbours);
    sound.registerOption("frequenciesFilename", frequencies);
    sound.registerOption("desiredLowestFrequency", &lowest);
    sound.registerOption("modalAmplitudesFilename", amplitudes);
    sound.registerOption("soundDecayTimesFilename", decay);
    sound.registerOption("decayTimeScaling", &decayScaling);
    sound.registerOption("amplitudeScaling", &amplitudeScaling);
    sound.registerOption("numSimulatedFrequencies", &simulated);
    captureStdout([&] { ASSERT_EQ(sound.readOptionFile(path(scene.soundConfigFilename).c_str()), 0); });
    int m = 0, S = 0, rows = 0, cols = 0;
    std::vector<double> data;
    // One column per sound mode: S is the number of values the three files below must hold, each
    // as a single column.
    ASSERT_EQ(readMatrixDouble(path(modes).c_str(), m, S, data), 0);
    for (const char* file : {frequencies, amplitudes, decay}) {
        ASSERT_EQ(readMatrixDouble(path(file).c_str(), rows, cols, data), 0);
        EXPECT_EQ(rows, S);
        EXPECT_EQ(cols, 1);
    }
    PolygonMesh shell(path(scene.deformablePointShellFilename), false);
    std::ifstream table(path(neighbours));
    // Reading with >> splits at the space, so the heading arrives as two words before the count.
    std::string words[2];
    int entries = 0;
    table >> words[0] >> words[1] >> entries;
    EXPECT_EQ(words[0] + " " + words[1], "Num entries:");
    EXPECT_EQ(entries, shell.numVertices());
    // Each entry is a vertex whose three rows must exist in the sound modes: with m = 300 the
    // highest vertex allowed is 99, as 3 * 99 = 297.
    for (int i = 0, v = 0; i < entries && table >> v; ++i) ASSERT_TRUE(v >= 0 && 3 * v < m);
}

// The drawn meshes carry one outward unit normal per vertex and a coloured
// material of their own, read back by the mesh library.
TEST_F(SmallScene, DrawnMeshesHaveOutwardVertexNormalsAndAColouredMaterial) {
    for (const char* name : {scene.deformableObjectFilename, scene.rigidObjectFilename}) {
        PolygonMesh mesh(path(name), false);
        // Equal counts, together with equal indices at each corner below, mean that the corners
        // meeting at a vertex share one normal.
        ASSERT_EQ(mesh.numNormals(), mesh.numVertices()) << name;
        const Vec3d centre = 0.5 * (mesh.boxMin() + mesh.boxMax());
        int inward = 0;
        for (int g = 0; g < mesh.numGroups(); ++g)
            for (const Face& face : mesh.group(g).faces)
                for (const FaceVertex& c : face) {
                    ASSERT_TRUE(c.hasNormal) << name;
                    ASSERT_EQ(c.normalIndex, c.positionIndex) << name;
                    const Vec3d& n = mesh.normal(c.normalIndex);
                    EXPECT_NEAR(norm(n), 1.0, 1e-6) << name;
                    // The comparison adds 1 for a normal that points towards the centre, so one
                    // total is judged per mesh rather than a message given for each corner.
                    inward += dot(n, mesh.vertex(c.positionIndex) - centre) < 0;
                }
        // Both shapes are convex about their box centre.
        EXPECT_EQ(inward, 0) << name;
        const Material& m = mesh.material(mesh.group(mesh.numGroups() - 1).materialIndex);
        EXPECT_NE(m.name, "default") << name;
        EXPECT_NE(m.diffuse, (Vec3d{0.5, 0.5, 0.5})) << name;
    }
}

// The tool's distance at the point-shell points for a device translation
// (mm); the camera longitude of -90 degrees makes the device map the identity.
float closestDistance(const SceneConfiguration& scene, const FastDistanceField& field, const PolygonMesh& shell,
                      const float* deviceTranslation) {
    // Far above the distances in the scene, so the first point replaces it.
    float smallest = 1e30f;
    for (int p = 0; p < shell.numVertices(); ++p) {
        // The point is carried into the tool's frame, not the field to the point. With a home of
        // 0.02, a factor of 500 and a translation of 30 mm, a coordinate of 0.10 becomes 0.10 -
        // 0.02 - 0.06 = 0.02.
        float y[3];
        for (int a = 0; a < 3; ++a)
            y[a] = static_cast<float>(shell.vertex(p)[a]) - scene.virtualObjectHomePos[a] -
                   deviceTranslation[a] / scene.virtualToPhysicalPositionFactor;
        smallest = std::min(smallest, field.distance(y));
    }
    return smallest;
}

TEST_F(SmallScene, DistanceFieldIsCubicAndTheTrajectoryPressesIntoThePointShell) {
    // closestDistance applies no rotation to the device's translation, so its distances would be
    // wrong at another longitude.
    ASSERT_EQ(scene.cameraLongitude, -90.0);
    DistanceGrid grid;
    captureStdout([&] { ASSERT_EQ(grid.load(path(scene.distanceFieldFilename).c_str()), 0); });
    // The tolerance is relative to the spacing, so the check does not depend on the scene's scale.
    EXPECT_NEAR(grid.gridSpacing()[1], grid.gridSpacing()[0], 1e-6 * grid.gridSpacing()[0]);
    EXPECT_NEAR(grid.gridSpacing()[2], grid.gridSpacing()[0], 1e-6 * grid.gridSpacing()[0]);
    bool sane = false;
    captureStdout([&] { sane = grid.sanityCheck(); });
    EXPECT_TRUE(sane);
    FastDistanceField field(grid);
    PolygonMesh shell(path(scene.deformablePointShellFilename), false);

    int rows = 0, ticks = 0;
    std::vector<float> trajectory;
    ASSERT_EQ(readMatrixFloat(path("demoTrajectory.matrix").c_str(), rows, ticks, trajectory), 0);
    // One 4 x 4 matrix per tick, with the translation in entries 12 to 14: that of tick 3 starts
    // at 16 * 3 + 12 = 60.
    ASSERT_EQ(rows, 16);
    ASSERT_GT(ticks, 1000);
    float deepest = 1e30f;
    // Each tick costs a pass over the whole shell, so one in 50 is tried; the press has to last
    // long enough for one of these to meet it.
    for (int t = 0; t < ticks; t += 50) deepest = std::min(deepest, closestDistance(scene, field, shell, &trajectory[16 * t + 12]));
    EXPECT_GT(closestDistance(scene, field, shell, &trajectory[12]), 0.0f) << "clear of the object at the start";
    // Checked apart because steps of 50 can miss the last tick: with 1200 ticks the loop ends at
    // 1150, not 1199.
    EXPECT_GT(closestDistance(scene, field, shell, &trajectory[16 * (ticks - 1) + 12]), 0.0f) << "released at the end";
    EXPECT_LT(deepest, 0.0f) << "in contact at the press";
}

}  // namespace
