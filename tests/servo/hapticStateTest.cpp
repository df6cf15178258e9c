// The shared state's set-up and setters: the traversal budget, the normals
// file, the read buffer, the deformation switch and the current normal.

#include <gtest/gtest.h>

#include <string>

#include "io/matrixFile.h"
#include "servoTickFixture.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {

// A state whose point shell of n points carries a flat tree of n + 1 nodes.
struct TreeState : ServoTickFixture {
    void buildWithTree(int numPoints) {
        build();
        contact = std::make_unique<ContactFixture>(patch(1, 0, 0, 0.5f));
        points.assign(3 * static_cast<std::size_t>(numPoints), 0.0f);
        std::vector<float> U(3 * static_cast<std::size_t>(numPoints) * kModes, 0.0f);
        modes = std::make_unique<PaddedModalMatrix>(numPoints, kModes, U.data());
        const treeFixtures::Tree t = flatTree(numPoints);
        const std::vector<float> zeros(t.nodes.size() * kModes, 0.0f);
        captureStdout([&] {
            tree.load(dir.write("tree", treeFixtures::treeFileBytes(t)).c_str());
            radius.load(dir.write("radius", treeFixtures::radiusFileBytes(kModes, int(t.nodes.size()), zeros)).c_str());
        });
        state->attachPointShell(numPoints, points.data(), &tree, &radius, 100000, 0.85, modes.get(), nullptr,
                                integrator.get());
    }

    TempDir dir;
    std::vector<float> points;
    std::unique_ptr<PaddedModalMatrix> modes;
    BDTree tree;
    BDTreeRadiusCoefficients radius;
};

using HapticStateTest = TreeState;

// The traversal's own tests cover the budget's limits; the state applies
// the scene's budget when the point shell is attached, and again when the
// panel changes it.
TEST_F(HapticStateTest, AttachingThePointShellAppliesTheBudget) {
    buildWithTree(4999);  // 5000 nodes
    EXPECT_EQ(state->traversal.budget, 5000);
    EXPECT_EQ(state->traversal.lowBudget, 4250);
    state->setMaxNumProcessedNodes(1000, 0.5);
    EXPECT_EQ(state->traversal.budget, 1000);
    EXPECT_EQ(state->traversal.lowBudget, 500);
    EXPECT_EQ(state->traversal.queue.size(), 1001u);
}

std::string normalsText(int count, int lines, const char* last = "0 0 1") {
    std::string text = std::to_string(count) + "\n";
    for (int i = 0; i + 1 < lines; ++i) text += "0 0 1\n";
    return text + last + "\n";
}

struct NormalsCase {
    const char* name;
    std::string file;
    const char* message;
};

class NormalsFile : public ServoTickFixture, public testing::WithParamInterface<NormalsCase> {};

// The fixture's point shell has 25 points; a file of 3 normals, an
// unreadable count or a short line ends the process.
TEST_P(NormalsFile, BadFilesEndTheProcess) {
    build();
    TempDir dir;
    const std::string path = dir.write("normals", GetParam().file);
    EXPECT_EXIT(
        {
            stdoutToStderr();
            state->loadPointShellNormals(path.c_str());
        },
        testing::ExitedWithCode(1), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalsFile,
    testing::Values(NormalsCase{"WrongCount", "3\n0 0 1\n0 0 1\n0 0 1\n", "assertion 3 == 25 failed \\(11\\)"},
                    NormalsCase{"NoCount", "x\n", "Error reading num normals from the normals file \\(line 1\\)."},
                    NormalsCase{"ShortLine", normalsText(25, 25, "0 1"), "Normal number: 24 \\(line 25\\)."},
                    NormalsCase{"NotFinite", normalsText(25, 25, "0 nan 1"), "Normal number: 24 \\(line 25\\)."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HapticStateTest, NormalsAreStoredNegatedAndNormalisedOnRequest) {
    build();
    const std::string path = dir.write("normals", normalsText(25, 25, "0 3 4"));
    state->loadPointShellNormals(path.c_str());
    EXPECT_EQ(state->contactScene.normals[3 * 24 + 1], -3.0f);
    float n[3];
    state->currentNormal(24, n);
    EXPECT_FLOAT_EQ(n[1], -0.6f);
    EXPECT_FLOAT_EQ(n[2], -0.8f);
}

// A file of 16-float frames, or of no frame at all (whose replay would read
// frame -1), is refused and leaves the read buffer off.
TEST_F(HapticStateTest, ReadBufferOfOtherFramesOrNoFrameStaysOff) {
    build();
    const std::vector<float> frames16(16 * 3, 0.0f), frames30(30 * 3, 0.0f);
    const std::string p16 = dir.file("b16"), p30 = dir.file("b30"), empty = dir.file("b30x0");
    writeMatrixFloat(p16.c_str(), 16, 3, frames16.data());
    writeMatrixFloat(p30.c_str(), 30, 3, frames30.data());
    writeMatrixFloat(empty.c_str(), 30, 0, frames30.data());
    for (const std::string& refused : {p16, empty}) {
        EXPECT_EQ(state->recording.loadReadBuffer(refused.c_str()), 2) << refused;
        EXPECT_FALSE(state->recording.readBufferEnabled.load()) << refused;
    }
    EXPECT_EQ(state->recording.loadReadBuffer(p30.c_str()), 0);
    EXPECT_TRUE(state->recording.readBufferEnabled.load());
    EXPECT_EQ(state->recording.playbackLength, 3);
}

// Switching deformations off asks the servo to reset the model; its next
// tick returns q to rest.
TEST_F(HapticStateTest, DeformationsOffResetsTheModelAtTheNextTick) {
    build(-0.1f);
    feed({0, 0, 0.05f});
    ticks(50);
    double q[kModes];
    state->copyReducedCoordinates(q);
    ASSERT_NE(q[0], 0.0);
    state->setDeformationsEnabled(0);
    EXPECT_TRUE(state->reduced.resetRequested.load());
    ticks(1);
    state->copyReducedCoordinates(q);
    for (double v : q) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(integrator->q()[0], 0.0);
}

}  // namespace
