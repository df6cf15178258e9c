// The simulated device: pose sources, output applied at the end of a frame,
// motor heating, and its settings file.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "device/motorTemperatureCheck.h"
#include "device/motorThermalModel.h"
#include "device/poseInput.h"
#include "device/trajectory.h"
#include "io/matrixFile.h"
#include "simulatedDeviceFixture.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Frame k of a test trajectory: k in the position and the other free
// entries, and a rotation part (column-major) that differs between frames.
float trajectoryValue(int frame, int row) {
    // The identity, then quarter turns about z, x and y, column by column. They have to be true
    // rotations because the trajectory loader refuses anything else.
    static const float rotations[4][9] = {{1, 0, 0, 0, 1, 0, 0, 0, 1},
                                          {0, 1, 0, -1, 0, 0, 0, 0, 1},
                                          {1, 0, 0, 0, 0, 1, 0, -1, 0},
                                          {0, 0, -1, 0, 1, 0, 1, 0, 0}};
    // Rows 0 to 11 hold the first three columns of a 4x4 matrix, and every fourth row is not part
    // of the rotation. Row 6, for example, maps to 6 / 4 * 3 + 6 % 4 = 5, the last entry of the
    // second rotation column.
    if (row < 12 && row % 4 != 3) return rotations[frame % 4][row / 4 * 3 + row % 4];
    // Row numbers stay below 100, so frame and row can be read back from a value: frame 2, row 12
    // gives 212.
    return static_cast<float>(frame * 100 + row);
}

std::string writeTrajectory(const TempDir& dir, int rows, int frames) {
    // Each frame is one column of the file and lies contiguously, so entry r of frame k is at k *
    // rows + r.
    std::vector<float> data(static_cast<std::size_t>(rows) * frames);
    for (int k = 0; k < frames; ++k)
        for (int r = 0; r < rows; ++r) data[static_cast<std::size_t>(k) * rows + r] = trajectoryValue(k, r);
    std::string path = dir.file("trajectory.matrix");
    EXPECT_EQ(writeMatrixFloat(path.c_str(), rows, frames, data.data()), 0);
    return path;
}

// What the servo callback saw in its frames, in storage made beforehand.
struct SeenFrames {
    // Nine ticks over a file of four frames let a looping playback wrap twice, at ticks 4 and 8,
    // and let the other kind hold its last frame for several ticks.
    static constexpr int kCount = 9;
    float transforms[kCount][16];
    int buttons[kCount];
    std::atomic<int> count{0};
};

HDCallbackCode recordFrame(void* data) {
    SeenFrames& seen = *static_cast<SeenFrames*>(data);
    // Relaxed is enough, since only this callback changes the count while it is scheduled.
    int i = seen.count.load(std::memory_order_relaxed);
    HHD device = hdGetCurrentDevice();
    hdBeginFrame(device);
    hdGetFloatv(HD_CURRENT_TRANSFORM, seen.transforms[i]);
    hdGetIntegerv(HD_CURRENT_BUTTONS, &seen.buttons[i]);
    hdEndFrame(device);
    // Stored last and with release order, so a thread that loads the new count also sees the frame
    // written before it.
    seen.count.store(i + 1, std::memory_order_release);
    // Returning done after index 8 keeps the next call from writing past the arrays.
    return i + 1 < SeenFrames::kCount ? HD_CALLBACK_CONTINUE : HD_CALLBACK_DONE;
}

struct TrajectoryCase {
    int rows;
    bool loop;
    std::vector<int> expectedFrames;  // one per tick
    // As the program schedules its servo: after the scheduler has started.
    bool scheduledAfterStart = false;
};

class TrajectoryPlaybackTest : public SimulatedDeviceTest, public testing::WithParamInterface<TrajectoryCase> {};

TEST_P(TrajectoryPlaybackTest, ReproducesTheFileFrameByFrame) {
    const TrajectoryCase& c = GetParam();
    TempDir dir;
    SimulatedDeviceSettings settings;
    settings.trajectoryFile = writeTrajectory(dir, c.rows, 4);
    settings.loopTrajectory = c.loop;
    ASSERT_NE(initWith(settings), HD_INVALID_HANDLE);
    const float fed[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -1, -1, 1};
    feedSimulatedDevicePose(fed, 1);  // ignored while a trajectory plays

    static SeenFrames seen;  // outlives the callback even when the test fails
    // The static object keeps the count of the previous case; without the reset recordFrame would
    // start beyond its arrays.
    seen.count = 0;
    HDSchedulerHandle handle;
    // In this case some ticks pass before the callback exists. They must not use up frames: the
    // first recorded one is still expected to be frame 0.
    if (c.scheduledAfterStart) {
        hdStartScheduler();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // ticks without a callback
        handle = hdScheduleAsynchronous(recordFrame, &seen, HD_DEFAULT_SCHEDULER_PRIORITY);
    } else {
        handle = hdScheduleAsynchronous(recordFrame, &seen, HD_DEFAULT_SCHEDULER_PRIORITY);
        hdStartScheduler();
    }
    ASSERT_TRUE(eventually([&] { return !hdWaitForCompletion(handle, HD_WAIT_CHECK_STATUS); }));
    // The recorded arrays are plain memory, so the scheduler is stopped before they are compared.
    hdStopScheduler();
    ASSERT_EQ(seen.count.load(), SeenFrames::kCount);
    for (int tick = 0; tick < SeenFrames::kCount; ++tick) {
        for (int r = 0; r < 16; ++r)
            ASSERT_EQ(seen.transforms[tick][r], trajectoryValue(c.expectedFrames[tick], r))
                << "tick " << tick << " row " << r;
        // The pose fed above carried button state 1, so a 0 here shows that the fed input had no
        // part in playback.
        EXPECT_EQ(seen.buttons[tick], 0);
    }
    EXPECT_EQ(hdGetError().errorCode, HD_SUCCESS);
}

// Both accepted row counts, 16 and 30, must give the same transforms, as only the first 16 rows
// are compared. Without looping the last frame is held; with looping tick 4 returns to frame 0.
INSTANTIATE_TEST_SUITE_P(Files, TrajectoryPlaybackTest,
                         testing::Values(TrajectoryCase{16, false, {0, 1, 2, 3, 3, 3, 3, 3, 3}},
                                         TrajectoryCase{30, false, {0, 1, 2, 3, 3, 3, 3, 3, 3}},
                                         TrajectoryCase{16, true, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
                                         TrajectoryCase{30, true, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
                                         TrajectoryCase{16, false, {0, 1, 2, 3, 3, 3, 3, 3, 3}, true}));

TEST_F(SimulatedDeviceTest, TrajectoryWithOtherRowCountsIsRefused) {
    TempDir dir;
    SimulatedDeviceSettings settings;
    settings.trajectoryFile = writeTrajectory(dir, 12, 4);
    std::string out = captureStdout([&] { EXPECT_EQ(initWith(settings), HD_INVALID_HANDLE); });
    EXPECT_EQ(hdGetError().errorCode, HD_DEVICE_INITIALIZATION_FAILED);
    EXPECT_NE(out.find("12 rows"), std::string::npos);
}

// A rotation part that is scaled, sheared or mirrored would be played as a
// handle orientation; the file is refused, naming the frame. (A value that
// is not finite is refused by the matrix reader already.)
TEST(Trajectory, FramesWhoseRotationPartIsNotARotationAreRefused) {
    TempDir dir;
    struct Case {
        const char* what;
        float rotation[9];  // column-major
        int result;
    };
    // In the first case 0.6 and 0.8 make a unit column, as 0.36 + 0.64 = 1. The sheared case has
    // unit length in its first column but a dot product of 0.1 with the second. The mirrored case
    // has perpendicular unit columns and determinant -1, so checking lengths and angles alone
    // would let it through.
    const Case cases[] = {
        {"rotation about z", {0.6f, 0.8f, 0, -0.8f, 0.6f, 0, 0, 0, 1}, 0},
        {"within the tolerance", {1.0004f, 0, 0, 0, 1, 0, 0, 0, 1}, 0},
        {"scaled by two", {2, 0, 0, 0, 2, 0, 0, 0, 2}, 1},
        {"sheared", {1, 0, 0, 0.1f, 1, 0, 0, 0, 1}, 1},
        {"mirrored", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, 1},
        {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        // Two frames: a good one, then the case's.
        std::vector<float> data(32, 0.0f);
        for (int k = 0; k < 2; ++k) {
            // Column j, row i of the 4x4 matrix is at 4 * j + i within its frame. Frame 0 gets the
            // identity, so a refusal has to name frame 1, counting from zero.
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) data[16 * k + 4 * j + i] = k == 0 ? (i == j) : c.rotation[3 * j + i];
            data[16 * k + 15] = 1;
        }
        const std::string path = dir.file("t.matrix");
        ASSERT_EQ(writeMatrixFloat(path.c_str(), 16, 2, data.data()), 0);
        Trajectory trajectory;
        int result = -1;
        const std::string out = captureStdout([&] { result = trajectory.load(path.c_str()); });
        EXPECT_EQ(result, c.result) << c.what;
        // find() == 0 means that the output begins with the message. Comparing that with the
        // expected result checks both directions: refused files print it and accepted ones do not.
        EXPECT_EQ(out.find("Error: trajectory file " + path + ", frame 1: the rotation part is not a rotation") == 0,
                  c.result == 1)
            << c.what << ": " << out;
    }
}

TEST_F(SimulatedDeviceTest, PoseStartsFixedAndFollowsTheFedInput) {
    SimulatedDeviceSettings settings;
    settings.fixedPosition[0] = 10.0f;
    settings.fixedPosition[2] = -5.0f;
    HHD device = initWith(settings);
    float transform[16];
    // Starts at -1 so that the 0 expected below must have been written by the device.
    int buttons = -1;
    hdBeginFrame(device);
    hdGetFloatv(HD_CURRENT_TRANSFORM, transform);
    hdGetIntegerv(HD_CURRENT_BUTTONS, &buttons);
    hdEndFrame(device);
    // Column-major, with the position in entries 12 to 14. The y position was left unset and keeps
    // its default of 0.
    const float fixedPose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, -5, 1};
    EXPECT_EQ(std::vector<float>(transform, transform + 16), std::vector<float>(fixedPose, fixedPose + 16));
    EXPECT_EQ(buttons, 0);

    float fed[16];
    // These values, 0 to 7.5 in halves, form no rotation, yet they must come back unchanged: the
    // check on trajectory files does not apply to fed poses. Halves are exact in float, so plain
    // equality works.
    for (int i = 0; i < 16; ++i) fed[i] = static_cast<float>(i) * 0.5f;
    std::thread window([&] { feedSimulatedDevicePose(fed, 1); });
    // Joining before the next frame begins guarantees that the fed pose has been written by then.
    window.join();
    hdBeginFrame(device);
    hdGetFloatv(HD_CURRENT_TRANSFORM, transform);
    hdGetIntegerv(HD_CURRENT_BUTTONS, &buttons);
    hdEndFrame(device);
    EXPECT_EQ(std::vector<float>(transform, transform + 16), std::vector<float>(fed, fed + 16));
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(hdGetError().errorCode, HD_SUCCESS);
}

TEST(PoseInput, ReaderNeverSeesHalfAWrite) {
    PoseInput input;
    std::atomic<bool> done{false};
    std::thread window([&] {
        float pose[16];
        // Every write sets all sixteen values and the buttons to the same k, so a mixture of two
        // writes shows up as a mismatch. Whole numbers up to 200000 are exact in float.
        for (int k = 1; k <= 200000; ++k) {
            for (float& v : pose) v = static_cast<float>(k);
            input.write(pose, k);
        }
        done = true;
    });
    int torn = 0;
    float pose[16];
    int buttons;
    while (!done) {
        input.read(pose, buttons);
        // Buttons of 0 mean that nothing has been written yet; the initial pose need not match
        // them and is not counted as torn.
        for (float v : pose) torn += v != static_cast<float>(buttons) && buttons != 0;
    }
    window.join();
    // With the writer joined, this read must return the last write in full.
    input.read(pose, buttons);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(buttons, 200000);
    EXPECT_EQ(pose[7], 200000.0f);
}

// A writer thread stopped by a signal wherever it happens to be, as the
// kernel may stop the window's thread when the servo thread preempts it.
std::atomic<bool> writerParked{false};
std::atomic<bool> writerMayGoOn{false};

// Runs on the writer's own thread, so it freezes that thread at whatever instruction the signal
// reached, possibly in the middle of a write. writerParked tells the test when the thread is held
// and when it has left again.
void parkWriter(int) {
    writerParked = true;
    while (!writerMayGoOn) sched_yield();
    writerParked = false;
}

TEST(PoseInput, ReaderIsNeverHeldUpByAWriterStoppedHalfWay) {
    PoseInput input;
    struct sigaction park {}, previous{};
    park.sa_handler = parkWriter;
    ASSERT_EQ(sigaction(SIGUSR1, &park, &previous), 0);
    std::atomic<bool> done{false};
    std::atomic<int> writes{0}, readsAsked{0}, readsDone{0};
    // Writes without a pause, so that a signal at an arbitrary moment has a good chance of landing
    // inside a write.
    std::thread window([&] {
        float pose[16];
        for (int k = 1; !done; ++k) {
            for (float& v : pose) v = static_cast<float>(k);
            input.write(pose, k);
            writes = k;
        }
    });
    // Both threads exist before any stop, so that no thread start-up waits
    // for a lock the stopped thread may hold.
    std::thread servo([&] {
        float pose[16];
        int buttons;
        for (int n = 1; !done;) {
            // Performs one read per request: read n waits until readsAsked reaches n, and storing
            // n++ then publishes n as done. This keeps each read inside the stop it was requested
            // for.
            if (readsAsked < n) {
                std::this_thread::yield();
                continue;
            }
            input.read(pose, buttons);
            readsDone = n++;
        }
    });
    while (writes == 0) std::this_thread::yield();
    // Many stops, so that some land inside a write.
    int heldUp = 0;
    // Ends at the first trial in which the reader was held up, so a failing run does not spend two
    // seconds on each of 200 trials.
    for (int trial = 1; trial <= 200 && heldUp == 0; ++trial) {
        // Must be cleared before the signal is sent; otherwise the handler could leave at once and
        // the wait for writerParked could miss it.
        writerMayGoOn = false;
        pthread_kill(window.native_handle(), SIGUSR1);
        while (!writerParked) std::this_thread::yield();
        // Asked for only once the writer is known to be parked, so a reader that had to wait for
        // the writer could not finish before the deadline.
        readsAsked = trial;
        Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
        while (readsDone < trial && Clock::now() < deadline) std::this_thread::yield();
        // Judged before the writer is released, because a reader that was held up could complete
        // right afterwards.
        heldUp += readsDone < trial;
        // After the release the loop waits for the read and for the handler to end, so the next
        // trial starts with the writer running and no request open.
        writerMayGoOn = true;
        while (readsDone < trial || writerParked) std::this_thread::yield();
    }
    done = true;
    window.join();
    servo.join();
    // The old signal action is put back only after the writer has been joined, when no thread is
    // left to be signalled.
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(heldUp, 0);
}

// Sends `force` and `torque` in one frame and returns what the device applied.
void sendInFrame(HHD device, const float force[3], const float torque[3], float appliedForce[3],
                 float appliedTorque[3]) {
    hdBeginFrame(device);
    hdSetFloatv(HD_CURRENT_FORCE, force);
    hdSetFloatv(HD_CURRENT_TORQUE, torque);
    hdEndFrame(device);
    simulatedDeviceAppliedOutput(appliedForce, appliedTorque);
}

// One combination of device type and enabled options with the output it should produce. The torque
// sent is the same in each case and is therefore not a field.
struct OutputCase {
    const char* name;
    int outputDOF;
    bool forceOutput;
    bool clamping;
    float force[3];
    float expectedForce[3];
    float expectedTorque[3];
};

class FrameOutputTest : public SimulatedDeviceTest, public testing::WithParamInterface<OutputCase> {};

TEST_P(FrameOutputTest, AppliesTheFrameOutputAtItsEnd) {
    const OutputCase& c = GetParam();
    SimulatedDeviceSettings settings;
    settings.outputDOF = c.outputDOF;
    HHD device = initWith(settings);
    if (c.forceOutput) hdEnable(HD_FORCE_OUTPUT);
    if (c.clamping) hdEnable(HD_MAX_FORCE_CLAMPING);
    const float torque[3] = {10.0f, -20.0f, 30.0f};
    float force[3], appliedTorque[3];
    sendInFrame(device, c.force, torque, force, appliedTorque);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(force[i], c.expectedForce[i]) << i;
        EXPECT_FLOAT_EQ(appliedTorque[i], c.expectedTorque[i]) << i;
    }
    EXPECT_EQ(hdGetError().errorCode, HD_SUCCESS);
}

// With clamping a force of 20 is reduced to 8.5, while the torque passes unchanged. With three
// outputs the forces are applied and the torques dropped. The names become part of the test names,
// so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameOutputTest,
    testing::Values(OutputCase{"Applied", 6, true, true, {1, 2, 3}, {1, 2, 3}, {10, -20, 30}},
                    OutputCase{"NotEnabled", 6, false, false, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}},
                    OutputCase{"Clamped", 6, true, true, {0, 20, 0}, {0, 8.5f, 0}, {10, -20, 30}},
                    OutputCase{"Unclamped", 6, true, false, {0, 20, 0}, {0, 20, 0}, {10, -20, 30}},
                    OutputCase{"NoTorqueMotors", 3, true, true, {1, 2, 3}, {1, 2, 3}, {0, 0, 0}}),
    [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

TEST_F(SimulatedDeviceTest, OutputWaitsForTheEndOfTheFrameAndNeedsOne) {
    HHD device = initWith(SimulatedDeviceSettings{});
    hdEnable(HD_FORCE_OUTPUT);
    const float force[3] = {1.0f, 1.0f, 1.0f};
    float applied[3], torque[3];
    // Setting a force with no frame open is an error; the same call is accepted after
    // hdBeginFrame.
    hdSetFloatv(HD_CURRENT_FORCE, force);
    EXPECT_EQ(hdGetError().errorCode, HD_INVALID_OPERATION);
    hdBeginFrame(device);
    hdSetFloatv(HD_CURRENT_FORCE, force);
    // The frame is still open, so the force just set must not have reached the output yet.
    simulatedDeviceAppliedOutput(applied, torque);
    EXPECT_EQ(applied[0], 0.0f);
    hdEndFrame(device);
    simulatedDeviceAppliedOutput(applied, torque);
    EXPECT_EQ(applied[0], 1.0f);
    // The frame was already ended above, so a second end has nothing to close and is an error.
    hdEndFrame(device);
    EXPECT_EQ(hdGetError().errorCode, HD_INVALID_OPERATION);
    hdBeginFrame(device + 1);
    EXPECT_EQ(hdGetError().errorCode, HD_BAD_HANDLE);
}

TEST_F(SimulatedDeviceTest, UnknownParametersAreErrors) {
    initWith(SimulatedDeviceSettings{});
    float values[16];
    HDint value;
    hdGetFloatv(0x1234, values);
    EXPECT_EQ(hdGetError().errorCode, HD_INVALID_ENUM);
    hdGetIntegerv(0x1234, &value);
    EXPECT_EQ(hdGetError().errorCode, HD_INVALID_ENUM);
    hdEnable(0x1234);
    EXPECT_EQ(hdGetError().errorCode, HD_INVALID_ENUM);
    // An unknown name yields an empty string, not a null pointer, along with the error.
    EXPECT_STREQ(hdGetString(0x1234), "");
    EXPECT_EQ(hdGetError().errorCode, HD_INVALID_ENUM);
}

TEST(MotorThermalModel, HeatsTowardsTheSquaredLoadRatioAndCools) {
    // A time constant of 1 s, a rated force of 3, a rated torque of 200 and six outputs. Entries 0
    // to 2 of the temperatures belong to the force axes and 3 to 5 to the torque axes.
    MotorThermalModel model(1.0f, 3.0f, 200.0f, 6);
    const float force[3] = {1.5f, 0.0f, 0.0f};  // half the rated force: settles at 0.25
    const float torque[3] = {0.0f, 400.0f, 0.0f};  // twice the rated torque: target 4
    const float rest[3] = {0.0f, 0.0f, 0.0f};
    float t[6];
    // 250 steps of 0.001 s make 0.25 s, hence exp(-0.25). The torque target is (400 / 200)^2 = 4,
    // and 4 * (1 - 0.7788) gives 0.885.
    for (int tick = 0; tick < 250; ++tick) model.step(force, torque, 0.001);
    model.temperatures(t);
    EXPECT_NEAR(t[4], 4.0 * (1.0 - std::exp(-0.25)), 1e-3);  // 0.885: over the limit
    EXPECT_NEAR(t[0], 0.25 * (1.0 - std::exp(-0.25)), 1e-4);
    EXPECT_EQ(t[1], 0.0f);
    EXPECT_EQ(t[3], 0.0f);
    // Half a second at rest multiplies the temperature by exp(-0.5), about 0.607, which brings
    // 0.885 down to 0.537.
    for (int tick = 0; tick < 500; ++tick) model.step(rest, rest, 0.001);
    model.temperatures(t);
    EXPECT_NEAR(t[4], 4.0 * (1.0 - std::exp(-0.25)) * std::exp(-0.5), 1e-3);  // 0.537: cool again
    // Five seconds towards a target of 4 would reach almost 4, so the exact 1 shows that the
    // temperature is capped there.
    for (int tick = 0; tick < 5000; ++tick) model.step(rest, torque, 0.001);
    model.temperatures(t);
    EXPECT_EQ(t[4], 1.0f);
}

TEST(MotorThermalModel, ThreeOutputDeviceHasNoTorqueMotorsToHeat) {
    MotorThermalModel model(1.0f, 3.0f, 200.0f, 3);
    const float torque[3] = {400.0f, 400.0f, 400.0f};
    // The same array serves as force and torque. It is far above the rated force, so the force
    // motors heat up, while entries 3 to 5 must stay at 0.
    for (int tick = 0; tick < 500; ++tick) model.step(torque, torque, 0.001);
    float t[6];
    model.temperatures(t);
    EXPECT_GT(t[0], 0.85f);
    EXPECT_EQ(t[3] + t[4] + t[5], 0.0f);
}

// Set by the test thread and read in each callback on the scheduler thread, so the load can change
// while the servo runs.
std::atomic<float> commandedTorque{0.0f};

HDCallbackCode sendTorque(void*) {
    HHD device = hdGetCurrentDevice();
    const float force[3] = {0.0f, 0.0f, 0.0f};
    const float torque[3] = {0.0f, 0.0f, commandedTorque.load()};
    hdBeginFrame(device);
    hdSetFloatv(HD_CURRENT_FORCE, force);
    hdSetFloatv(HD_CURRENT_TORQUE, torque);
    hdEndFrame(device);
    return HD_CALLBACK_CONTINUE;
}

TEST_F(SimulatedDeviceTest, SustainedTorqueTriggersTheRampDownAndRestEndsIt) {
    SimulatedDeviceSettings settings;
    // A short time constant keeps the test quick: 500 against a rated 200 gives a target of 6.25,
    // and the temperature passes 0.85 after roughly 7 ms.
    settings.thermalTimeConstant = 0.05f;
    initWith(settings);
    hdEnable(HD_FORCE_OUTPUT);
    commandedTorque = 500.0f;
    hdScheduleAsynchronous(sendTorque, nullptr, HD_DEFAULT_SCHEDULER_PRIORITY);
    hdStartScheduler();
    // Monitor and ramp live outside the polling lambda, so whatever state they carry is kept from
    // one check to the next.
    MotorTemperatureMonitor monitor;
    ForceRamp ramp;
    float temperatures[kNumMotors];
    auto check = [&] {
        captureStdout([&] { readAndCheckMotorTemperatures(6, monitor, ramp, temperatures); });
        return ramp.overTemperature.load() != 0;
    };
    EXPECT_TRUE(eventually([&] { return check(); }));
    // These are the temperatures of the last check, the one that raised the flag. The flag rises
    // above 0.85 and has fallen only once the motor is below 0.65, so a temperature between the
    // two does not settle its state.
    EXPECT_GT(temperatures[5], 0.85f);
    commandedTorque = 0.0f;
    EXPECT_TRUE(eventually([&] { return !check(); }));
    EXPECT_LT(temperatures[5], 0.65f);
    EXPECT_EQ(hdGetError().errorCode, HD_SUCCESS);
}

TEST(SimulatedDeviceSettingsFile, MissingFileGivesTheDefaults) {
    TempDir dir;
    SimulatedDeviceSettings settings;
    // Changed beforehand, so the 6 expected below shows that loading restores the defaults and
    // does not merely leave the settings alone.
    settings.outputDOF = 3;
    EXPECT_EQ(loadSimulatedDeviceSettings(dir.file("none.txt").c_str(), settings), 0);
    EXPECT_EQ(settings.outputDOF, 6);
    EXPECT_EQ(settings.modelName, "PHANTOM Device");
    EXPECT_EQ(settings.driverVersion, "4.2");
    EXPECT_EQ(settings.calibrationStyle, HD_CALIBRATION_ENCODER_RESET);
    EXPECT_EQ(settings.trajectoryFile, "__none");
}

TEST(SimulatedDeviceSettingsFile, ReadsTheGivenKeys) {
    TempDir dir;
    // Each key stands on a line of its own after an asterisk, with its value on the next line; the
    // line starting with # is a comment.
    std::string path = dir.write("simulatedDevice.txt",
                                 "# a three-output device\n"
                                 "*modelName\nPHANTOM Omni\n"
                                 "*driverVersion\n4.19\n"
                                 "*outputDOF\n3\n"
                                 "*calibrationStyle\n6\n"
                                 "*trajectoryFile\ntraj.matrix\n"
                                 "*loopTrajectory\n1\n"
                                 "*fixedPositionY\n12.5\n"
                                 "*thermalTimeConstant\n2\n"
                                 "*injectErrorAfterTicks\n40\n"
                                 "*injectedErrorCode\n768\n");
    SimulatedDeviceSettings settings;
    captureStdout([&] { EXPECT_EQ(loadSimulatedDeviceSettings(path.c_str(), settings), 0); });
    EXPECT_EQ(settings.modelName, "PHANTOM Omni");
    EXPECT_EQ(settings.driverVersion, "4.19");
    EXPECT_EQ(settings.outputDOF, 3);
    EXPECT_EQ(settings.calibrationStyle, 6);
    EXPECT_EQ(settings.trajectoryFile, "traj.matrix");
    EXPECT_TRUE(settings.loopTrajectory);
    EXPECT_EQ(settings.fixedPosition[1], 12.5f);
    EXPECT_EQ(settings.thermalTimeConstant, 2.0f);
    // The file does not name this key, so it keeps its default, as failInitialization does below.
    EXPECT_EQ(settings.ratedTorque, 200.0f);
    EXPECT_EQ(settings.injectErrorAfterTicks, 40);
    EXPECT_EQ(settings.injectedErrorCode, HD_DEVICE_FAULT);
    EXPECT_FALSE(settings.failInitialization);
}

TEST(SimulatedDeviceSettingsFile, RefusesValuesTheDeviceCannotHave) {
    TempDir dir;
    // An output count that is neither 3 nor 6, a zero time constant, a negative rating, and a key
    // with no value after it.
    const char* files[] = {"*outputDOF\n4\n", "*thermalTimeConstant\n0\n", "*ratedTorque\n-1\n", "*modelName\n"};
    for (const char* contents : files) {
        std::string path = dir.write("simulatedDevice.txt", contents);
        SimulatedDeviceSettings settings;
        std::string out = captureStdout([&] { EXPECT_EQ(loadSimulatedDeviceSettings(path.c_str(), settings), 1); });
        // Leaves out the first letter so that both "Error" and "error" match.
        EXPECT_NE(out.find("rror"), std::string::npos) << contents;
    }
}

}  // namespace
