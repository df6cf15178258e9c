// The servo tick on the scheduler's thread while the main thread works as
// the program's does: a recording stopped in the middle of a frame, and the
// display's copies, camera turns and switches during thousands of ticks of
// a deformable scene in contact (run under ThreadSanitizer by check-tsan).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "device/schedulerControl.h"
#include "io/matrixFile.h"
#include "servoTickFixture.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {

// Holds the servo callback, before its tick, once the recording has reached
// a given frame, until the test lets it go.
struct Gate {
    HapticState* state = nullptr;
    int holdAtFrame = -1;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
};

struct ServoThread : ServoTickFixture {
    // Outlives the test body: the servo thread may still be in the gate when
    // an assertion ends the body early.
    Gate gate;

    void TearDown() override {
        gate.release = true;
        ServoTickFixture::TearDown();
        bindServoTick(nullptr, nullptr);
    }

    void schedule(ServoTickFunction tick, void* data) {
        bindServoTick(tick, data);
        captureStdout([] { scheduleServo(); });
    }
};

void gatedTick(void* data) {
    Gate& gate = *static_cast<Gate*>(data);
    const RecordingBuffers& rec = gate.state->recording;
    if (!gate.held.load() && rec.running.load() && rec.playbackIndex.load() == gate.holdAtFrame) {
        gate.held = true;
        while (!gate.release.load()) std::this_thread::yield();
    }
    hapticServoTick(*gate.state);
}

int recordedFrames(const std::string& path, std::vector<float>& frames) {
    int rows = 0, columns = 0;
    if (readMatrixFloat(path.c_str(), rows, columns, frames) != 0) return -1;
    return columns;
}

// The stop key while the servo is in the middle of frame 50: the stop waits
// for that tick, the file holds its frame, and the run ends exactly once
// (a second stop, and the servo ticking on, change nothing).
TEST_F(ServoThread, StopDuringAFrameWaitsForItAndEndsTheRunOnce) {
    build();
    TempDir dir;
    const std::string path = dir.file("run.matrix");
    RecordingBuffers& rec = state->recording;
    rec.recordingCapacity = 1000;
    ASSERT_EQ(rec.prepareWriteBuffer(path.c_str()), 0);
    rec.playbackLength = 1000;
    rec.running = true;
    gate.state = state.get();
    gate.holdAtFrame = 50;
    schedule(gatedTick, &gate);
    ASSERT_TRUE(eventually([&] { return gate.held.load(); }));

    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        state->finishRecording();
        stopped = true;
    });
    // The stop has reached the scheduler and waits for the held tick: it
    // cannot have finished the run.
    const bool stopWaits = eventually([] { return schedulerStopping(); });
    EXPECT_FALSE(stopped.load());
    gate.release = true;
    stopper.join();
    ASSERT_TRUE(stopWaits);
    EXPECT_FALSE(rec.running.load());
    std::vector<float> frames;
    ASSERT_EQ(recordedFrames(path, frames), 51);
    for (int k = 0; k < 51; ++k) EXPECT_EQ(frames[30 * k + 15], 1.0f) << "frame " << k;

    // The scheduler runs again; nothing more is written.
    const int ticks = state->timing.tickCount.load();
    ASSERT_TRUE(eventually([&] { return state->timing.tickCount.load() > ticks + 20; }));
    state->finishRecording();
    ASSERT_EQ(recordedFrames(path, frames), 51);
    EXPECT_EQ(rec.playbackIndex.load(), 51);
}

bool finite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// The handle held still and turned about x, pressing the patch into the
// object, while the main thread copies out what the display reads, turns
// the camera back and forth and switches the rotational degrees of freedom:
// the copies stay whole and the handle's image in the scene never moves.
TEST_F(ServoThread, DisplayCopiesTurnsAndSwitchesWhileTheServoRunsInContact) {
    build(-0.05f);
    contact->attachTree(flatTree(contact->scene.numPoints), 1000, 0.85);
    state->attachPointShell(contact->scene.numPoints, contact->rest.data(), &contact->tree, &contact->radius, 1000,
                            0.85, contact->modes.get(), nullptr, integrator.get());
    state->contactScene.normals = contact->normals.data();
    state->contactSettings.useBDTree = 1;
    state->contactSettings.collectContactLists = 1;
    state->contactSettings.displayBDTree = 1;
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    feed({0.0f, 0.0f, 0.02f}, 0, {1, 0, 0, 0, c, -s, 0, s, c});
    hapticServoTick(*state);
    float home[3], homeRotation[9];
    state->copyDevicePose(home, homeRotation);
    schedule(hapticServoTickCallback, state.get());

    const int n = state->numPoints();
    std::vector<int> evaluated, inContact;
    state->allocateContactLists(evaluated, inContact);
    std::vector<double> q(kModes);
    bool deformed = false, touched = false;
    const int start = state->timing.tickCount.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (int i = 0; state->timing.tickCount.load() < start + 4000; ++i) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        map->setLongitude(kLongitude + 0.05 * (i % 7));
        if (i % 50 == 0) state->setRotationalDOFs((i / 50) % 2 == 0 ? 0 : 1);

        state->copyReducedCoordinates(q.data());
        for (double v : q) ASSERT_TRUE(std::isfinite(v));
        deformed = deformed || q[0] != 0.0;
        float position[3], rotation[9];
        state->copyObjectPose(position, rotation);
        ASSERT_TRUE(finite(position, 3) && finite(rotation, 9));
        state->copyDevicePose(position, rotation);
        for (int a = 0; a < 3; ++a) ASSERT_NEAR(position[a], home[a], 2e-4f) << "tick " << i;
        for (int k = 0; k < 9; ++k) ASSERT_NEAR(rotation[k], homeRotation[k], 1e-3f) << "tick " << i;
        int numEvaluated = 0, numContact = 0;
        state->copyContactLists(evaluated.data(), numEvaluated, inContact.data(), numContact);
        ASSERT_LE(numEvaluated + numContact, n);
        for (int k = 0; k < numContact; ++k) ASSERT_TRUE(inContact[k] >= 0 && inContact[k] < n);
        touched = touched || numContact > 0;
        double stages[6];
        stageDurations(state->timing, stages);
        ASSERT_TRUE(std::isfinite(stages[5]));
        ASSERT_GE(state->statistics.contactMean.mean.load(), 0.0f);
        float normal[3];
        state->currentNormal(i % n, normal);
        ASSERT_TRUE(finite(normal, 3));
    }
    EXPECT_TRUE(deformed);
    EXPECT_TRUE(touched);
}

}  // namespace
