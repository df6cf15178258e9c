// The servo tick on a whole state: workspace indexing, the snap, the camera
// turn, the safety limit and torque scaling of the device output, and a
// thousand ticks in contact without an allocation.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "io/matrixFile.h"
#include "servo/deviceCommand.h"
#include "servoTickFixture.h"
#include "support/allocationCounter.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {

using ServoTick = ServoTickFixture;

void expectNear(const std::array<float, 3>& a, const std::array<float, 3>& b, float tolerance) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
}

TEST_F(ServoTick, ObjectFollowsTheHandleThroughTheCameraMap) {
    build();
    feed({0.05f, 0.0f, 0.0f});
    ticks(200);
    expectNear(objectPosition(), {0.05f, 0.0f, 0.0f}, 1e-5f);
    expectNear(appliedForce(), {0, 0, 0}, 1e-4f);
}

TEST_F(ServoTick, WhileTheButtonIsHeldTheObjectStaysAndNoForceIsSent) {
    build();
    feed({0.02f, 0, 0});
    ticks(100);
    const auto before = objectPosition();
    const auto rotationBefore = objectRotation();
    // Pressed, the handle moves and turns; nothing follows.
    feed({0.02f, 0, 0}, 1);
    ticks(1);
    const std::array<float, 9> turned = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    feed({0.3f, 0.2f, 0.1f}, 1, turned);
    ticks(50);
    EXPECT_TRUE(state->indexing.indexLatch.load());
    expectNear(objectPosition(), before, 0);
    expectNear(appliedForce(), {0, 0, 0}, 0);
    // Released where it was moved to: the offsets absorb the motion.
    feed({0.3f, 0.2f, 0.1f}, 0, turned);
    ticks(50);
    EXPECT_FALSE(state->indexing.indexLatch.load());
    expectNear(objectPosition(), before, 1e-5f);
    const auto rotationAfter = objectRotation();
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(rotationAfter[k], rotationBefore[k], 1e-5f);
}

TEST_F(ServoTick, SnapPutsTheObjectOnTheDeviceAtOnce) {
    build();
    feed({0.4f, -0.3f, 0.2f});  // far beyond one step
    state->switches.snapObjectToDevice = 1;
    ticks(1);
    expectNear(objectPosition(), {0.4f, -0.3f, 0.2f}, 1e-6f);
    expectNear(appliedForce(), {0, 0, 0}, 1e-6f);
    EXPECT_EQ(state->switches.snapObjectToDevice.load(), 0);
}

TEST_F(ServoTick, CameraTurnKeepsTheObjectStill) {
    build();
    camera->setTurnListener([this](const double A[9]) { state->rotateObject(A); });
    feed({0.02f, 0.01f, -0.03f});
    ticks(100);
    const auto before = objectPosition();
    camera->rotateLongitude(7.0);  // 0.35 rad
    ticks(20);
    expectNear(objectPosition(), before, 1e-5f);
    EXPECT_EQ(state->indexing.rotatePending.load(), 0);
}

TEST_F(ServoTick, ContactTicksAllocateNothing) {
    build(-0.05f);  // the patch inside the object
    feed({0.0f, 0.0f, 0.1f});
    ticks(5);
    ASSERT_GT(state->statistics.pointsInContact.load(), 0);
    const long before = allocationsOnThisThread();
    ticks(1000);
    EXPECT_EQ(allocationsOnThisThread() - before, 0);
    EXPECT_GT(state->statistics.pointsInContact.load(), 0);
}

// A run recorded into the write buffer and replayed from the read buffer:
// the replay takes the recorded effective transforms whatever the handle
// does, ignores the button, and turns the output off when it ends.
TEST_F(ServoTick, ReplayReproducesTheRecordedTransforms) {
    build();
    TempDir dir;
    const std::string path = dir.file("run.matrix");
    RecordingBuffers& rec = state->recording;
    rec.recordingCapacity = 60;
    ASSERT_EQ(rec.prepareWriteBuffer(path.c_str()), 0);
    rec.playbackLength = 60;
    rec.running = true;
    for (int k = 0; k < 60; ++k) {
        feed({0.001f * k, 0.0f, -0.0005f * k});
        ticks(1);
    }
    EXPECT_FALSE(rec.running.load());
    int rows = 0, columns = 0;
    std::vector<float> recorded;
    ASSERT_EQ(readMatrixFloat(path.c_str(), rows, columns, recorded), 0);
    ASSERT_EQ(columns, 60);
    EXPECT_FLOAT_EQ(recorded[30 * 59 + 12], 0.059f);

    ASSERT_EQ(rec.loadReadBuffer(path.c_str()), 0);
    ASSERT_EQ(rec.prepareWriteBuffer(dir.file("replayed.matrix").c_str()), 0);
    rec.playbackIndex = 0;
    rec.running = true;
    feed({0.5f, 0.5f, 0.5f}, 1);  // a pressed button and another pose: both ignored
    ticks(60);
    std::vector<float> replayed;
    ASSERT_EQ(readMatrixFloat(dir.file("replayed.matrix").c_str(), rows, columns, replayed), 0);
    ASSERT_EQ(columns, 60);
    for (int k = 0; k < 60; ++k)
        for (int i = 0; i < 16; ++i) EXPECT_EQ(replayed[30 * k + i], recorded[30 * k + i]) << k << " " << i;
    EXPECT_FALSE(state->indexing.indexLatch.load());
    EXPECT_EQ(state->switches.renderForces.load(), 0);
    EXPECT_EQ(state->switches.renderTorques.load(), 0);
}

// The device output of a given coupling wrench, with the identity map.
struct OutputCase {
    const char* name;
    float force;       // along x, N
    int renderForces;
    bool message;
    float sentForce;
    float lastForce;
};

class DeviceOutput : public ServoTickFixture, public testing::WithParamInterface<OutputCase> {};

TEST_P(DeviceOutput, SafetyLimitAtEightAndAHalfNewtons) {
    const OutputCase c = GetParam();
    build();
    state->setRenderForces(c.renderForces);
    const float F[3] = {c.force, 0, 0}, T[3] = {0, 0, 0};
    DeviceCommand command{};
    const std::string out = captureStdout([&] { command = commandDevice(*state, F, T, true, false); });
    EXPECT_EQ(out.find("Maximum force exceeded.") != std::string::npos, c.message) << out;
    EXPECT_NEAR(command.sentForce[0], c.sentForce, 1e-5f);
    EXPECT_NEAR(state->output.lastForce[0].load(), c.lastForce, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceOutput,
                         testing::Values(OutputCase{"JustBelow", 8.4999f, 1, false, 8.4999f, 8.4999f},
                                         OutputCase{"ExactlyTheLimitIsClamped", 8.5f, 1, true, 8.49f, 8.49f},
                                         OutputCase{"TwentyNewtonsClamped", 20.0f, 1, true, 8.49f, 8.49f},
                                         OutputCase{"ForcesOffSkipTheTest", 20.0f, 0, false, 0.0f, 20.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServoTick, SafetySwitchEndsTheProcessAtTheLimit) {
    build();
    state->switches.forceSafetySwitch = 1;
    const float F[3] = {0, 8.5f, 0}, T[3] = {0, 0, 0};
    EXPECT_EXIT(
        {
            stdoutToStderr();
            commandDevice(*state, F, T, true, false);
        },
        testing::ExitedWithCode(1), "Maximum force exceeded. Force was: 0.000000 8.500000 0.000000. Magnitude: 8.500000.");
}

// A NaN passes the magnitude test; it must become zero output, reported
// once however many ticks carry it.
TEST_F(ServoTick, NonFiniteWrenchIsSentAsZeroAndReportedOnce) {
    build();
    state->switches.forceSafetySwitch = 0;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float wrenches[][6] = {{nan, 0, 0, 0, 0, 0}, {0, 0, 0, 0, inf, 0}, {0, -inf, 0, nan, 0, 0}};
    std::string out;
    for (const auto& w : wrenches) {
        DeviceCommand command{};
        out += captureStdout([&] { command = commandDevice(*state, w, w + 3, true, true); });
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(command.sentForce[a], 0.0f);
            EXPECT_EQ(command.sentTorque[a], 0.0f);
            EXPECT_EQ(state->output.lastForce[a].load(), 0.0f);
            EXPECT_EQ(state->output.lastTorque[a].load(), 0.0f);
        }
    }
    const std::string message = "Error: the force or torque for the device is not finite";
    EXPECT_EQ(out.find(message), 0u) << out;
    EXPECT_EQ(out.find(message, 1), std::string::npos) << out;
    EXPECT_EQ(out.find("Maximum force exceeded."), std::string::npos) << out;
}

TEST_F(ServoTick, SafetySwitchEndsTheProcessAtANonFiniteWrench) {
    build();
    state->switches.forceSafetySwitch = 1;
    const float F[3] = {0, std::numeric_limits<float>::quiet_NaN(), 0}, T[3] = {0, 0, 0};
    EXPECT_EXIT(
        {
            stdoutToStderr();
            commandDevice(*state, F, T, true, false);
        },
        testing::ExitedWithCode(1), "the force or torque for the device is not finite");
}

TEST_F(ServoTick, TorqueXAndYCarryTheAxisFactor) {
    build();
    const float F[3] = {0, 0, 0}, T[3] = {1, 1, 1};
    const float scale = state->coupling.torqueOutputScale.load();
    DeviceCommand command = commandDevice(*state, F, T, true, false);
    EXPECT_FLOAT_EQ(command.torque[0], 3.029f * scale);
    EXPECT_FLOAT_EQ(command.torque[1], 3.029f * scale);
    EXPECT_FLOAT_EQ(command.torque[2], scale);
    command = commandDevice(*state, F, T, false, false);
    EXPECT_EQ(command.torque[0], 0.0f);
    EXPECT_EQ(command.torque[2], 0.0f);
}

}  // namespace
