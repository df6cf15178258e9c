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
    feed({0.05f, 0.02f, -0.03f});
    ticks(200);
    expectNear(objectPosition(), sceneOf({0.05f, 0.02f, -0.03f}), 1e-5f);
    expectNear(devicePosition(), sceneOf({0.05f, 0.02f, -0.03f}), 1e-6f);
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
    expectNear(objectPosition(), sceneOf({0.4f, -0.3f, 0.2f}), 1e-6f);
    expectNear(appliedForce(), {0, 0, 0}, 1e-6f);
    EXPECT_EQ(state->switches.snapObjectToDevice.load(), 0);
}

// However many turns of the camera come between two ticks, the next tick
// undoes all of them: the handle's image in the scene, and with it the
// held object, stays where it was.
TEST_F(ServoTick, CameraTurnsBetweenTwoTicksAllKeepTheObjectStill) {
    for (int steps : {1, 2, 4}) {
        SCOPED_TRACE(steps);
        build();
        feed({0.02f, 0.01f, -0.03f});
        ticks(100);
        const auto object = objectPosition();
        const auto device = devicePosition();
        for (int k = 1; k <= steps; ++k) map->setLongitude(kLongitude + 0.7 * k / steps);
        ticks(1);
        expectNear(devicePosition(), device, 1e-5f);
        ticks(20);
        expectNear(objectPosition(), object, 1e-5f);
        // The handle now moves along the turned map.
        feed({0.02f, 0.01f, -0.01f});
        ticks(1);
        const auto moved = devicePosition();
        const auto expected = sceneOf({0.0f, 0.0f, 0.02f}, kLongitude + 0.7);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(moved[a] - device[a], expected[a] - kHome[a], 1e-5f) << a;
    }
}

// The handle turned 0.3 rad about x away from the object: one tick turns the
// object by the step angle, and the torque sent is that of the spring after
// the step, k_rot vec(q_e) for the new pose, through the map, the output
// scale, the ramp and the axis factor.
TEST_F(ServoTick, TorqueSentIsTheSpringsAfterTheStep) {
    build();
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    feed({0, 0, 0}, 0, {1, 0, 0, 0, c, -s, 0, s, c});
    ticks(1);
    float p[3], Ro[9], Rd[9];
    state->copyObjectPose(p, Ro);
    state->copyDevicePose(p, Rd);
    // E = Ro Rdᵀ; q_e = (w, v) with v = (E21 - E12, E02 - E20, E10 - E01) / (4 w).
    double E[9] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) E[3 * i + j] += double(Ro[3 * i + k]) * Rd[3 * j + k];
    const double w = 0.5 * std::sqrt(1.0 + E[0] + E[4] + E[8]);
    const double kRot = state->coupling.couplingTorqueStiffness.load();
    const std::array<float, 3> sceneTorque = {float(kRot * (E[7] - E[5]) / (4 * w)),
                                              float(kRot * (E[2] - E[6]) / (4 * w)),
                                              float(kRot * (E[3] - E[1]) / (4 * w))};
    // The object moved by the step angle only: the error is still large.
    EXPECT_NEAR(std::acos(std::min(1.0, w)) * 2, 0.3 - state->limits.maxStepAngle.load(), 1e-4);
    const std::array<float, 3> device = deviceOf(sceneTorque);
    const float scale = state->coupling.torqueOutputScale.load() * kRamp;
    const std::array<float, 3> expected = {3.029f * scale * device[0], 3.029f * scale * device[1], scale * device[2]};
    const auto torque = appliedTorque();
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(torque[a], expected[a], 1e-3f * std::fabs(expected[0])) << a;
}

// Without rotations the object takes the handle's mapped orientation at
// once, fixed at the switch, whatever the handle does next; no torque.
TEST_F(ServoTick, ThreeDegreesOfFreedomHoldTheOrientationOfTheSwitch) {
    build();
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    const std::array<float, 9> turned = {1, 0, 0, 0, c, -s, 0, s, c};
    feed({0, 0, 0}, 0, turned);
    ticks(1);
    state->setRotationalDOFs(0);
    ticks(1);
    // The map's rotation (columns: device x, y, z in the scene) times the handle's.
    const std::array<double, 4> m = mapAt(kLongitude);
    const double M[9] = {m[0], 0, m[1], 0, 1, 0, m[2], 0, m[3]};
    auto expectHeld = [&] {
        const auto R = objectRotation();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double e = 0.0;
                for (int k = 0; k < 3; ++k) e += M[3 * i + k] * turned[3 * k + j];
                EXPECT_NEAR(R[3 * i + j], e, 1e-5) << i << j;
            }
        expectNear(appliedTorque(), {0, 0, 0}, 0);
    };
    expectHeld();
    feed({0, 0, 0}, 0, {c, -s, 0, s, c, 0, 0, 0, 1});
    ticks(3);
    expectHeld();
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

// The device output of a coupling force along the scene's y (which the map
// keeps, so the limit is met exactly) or x, and the force ramp of 0.5.
struct OutputCase {
    const char* name;
    std::array<float, 3> sceneForce;
    int renderForces;
    bool message;
    float sentMagnitude;
    float lastMagnitude;
};

class DeviceOutput : public ServoTickFixture, public testing::WithParamInterface<OutputCase> {};

TEST_P(DeviceOutput, SafetyLimitAtEightAndAHalfNewtons) {
    const OutputCase c = GetParam();
    build();
    state->setRenderForces(c.renderForces);
    const float T[3] = {0, 0, 0};
    DeviceCommand command{};
    const std::string out =
        captureStdout([&] { command = commandDevice(*state, c.sceneForce.data(), T, true, false); });
    EXPECT_EQ(out.find("Maximum force exceeded.") != std::string::npos, c.message) << out;
    // Along the force's direction in device axes.
    std::array<float, 3> direction = deviceOf(c.sceneForce);
    const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    for (int a = 0; a < 3; ++a) {
        direction[a] /= length;
        EXPECT_NEAR(command.sentForce[a], c.sentMagnitude * direction[a], 1e-5f) << a;
        EXPECT_NEAR(state->output.lastForce[a].load(), c.lastMagnitude * direction[a], 1e-5f) << a;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceOutput,
    testing::Values(OutputCase{"JustBelow", {0, 16.9998f, 0}, 1, false, 8.4999f, 8.4999f},
                    OutputCase{"ExactlyTheLimitIsClamped", {0, 17.0f, 0}, 1, true, 8.49f, 8.49f},
                    OutputCase{"TwentyNewtonsClamped", {40.0f, 0, 0}, 1, true, 8.49f, 8.49f},
                    OutputCase{"ForcesOffSkipTheTest", {40.0f, 0, 0}, 0, false, 0.0f, 20.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServoTick, SafetySwitchEndsTheProcessAtTheLimit) {
    build();
    state->switches.forceSafetySwitch = 1;
    const float F[3] = {0, 17.0f, 0}, T[3] = {0, 0, 0};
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

// The torque goes back through the map, then x and y carry the axis factor.
TEST_F(ServoTick, TorqueXAndYCarryTheAxisFactor) {
    build();
    const float F[3] = {0, 0, 0}, T[3] = {1, 1, 1};
    const float scale = state->coupling.torqueOutputScale.load() * kRamp;
    const std::array<float, 3> device = deviceOf({1, 1, 1});
    DeviceCommand command = commandDevice(*state, F, T, true, false);
    EXPECT_NEAR(command.torque[0], 3.029f * scale * device[0], 1e-4f * scale);
    EXPECT_NEAR(command.torque[1], 3.029f * scale * device[1], 1e-4f * scale);
    EXPECT_NEAR(command.torque[2], scale * device[2], 1e-4f * scale);
    command = commandDevice(*state, F, T, false, false);
    EXPECT_EQ(command.torque[0], 0.0f);
    EXPECT_EQ(command.torque[2], 0.0f);
}

// Each stage from its checkpoints; "Render force" is the mean scheduler
// stamp minus the coupling's checkpoint, whatever the time since start-up.
TEST(StageDurations, RenderForceIsTheSchedulerStampMinusTheCouplingTime) {
    ServoTiming t;
    t.timeSetState = 1e-6;
    t.timeTraversal = 5e-6;
    t.timeEnvironmentStiffness = 6e-6;
    t.timeDeformations = 10e-6;
    t.timeVC = 12e-6;
    for (int i = 0; i < kStatisticsRingSize; ++i) t.schedulerStamp.addAdvancingFirst(20e-6);
    t.lastTickTime = 3.0;
    double seconds[6];
    stageDurations(t, seconds);
    const double expected[6] = {1e-6, 4e-6, 1e-6, 4e-6, 2e-6, 8e-6};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(seconds[i], expected[i], 1e-12) << i;
}

}  // namespace
