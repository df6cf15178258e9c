// One scene, two programs: the interactive program's assembly (without a
// window, its drawing hooks off) and hapticsim-replay's give the same
// recording of the same trajectory, bit for bit, so what is felt in one is
// what is measured in the other.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/interactiveScene.h"
#include "device/deviceSetup.h"
#include "device/simulatedDeviceControl.h"
#include "device/simulatedDeviceSettings.h"
#include "device/trajectory.h"
#include "io/matrixFile.h"
#include "servo/hapticServoTick.h"
#include "support/captureStdout.h"
#include "support/runProgram.h"
#include "support/tempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTicks = 1500;

// Runs in the scene's folder, whose configuration names its files
// relative to it, and goes back after.
class InSceneFolder {
public:
    explicit InSceneFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~InSceneFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

// The simulated device once per process, fed by the test's poses, as
// hapticsim-replay sets it up.
void initializeDeviceOnce() {
    static const bool initialized = [] {
        SimulatedDeviceSettings settings;
        EXPECT_EQ(loadSimulatedDeviceSettings(kSimulatedDeviceSettingsPath, settings), 0);
        settings.trajectoryFile = "__none";
        useSimulatedDeviceSettings(settings);
        char deviceName[kOptionStringSize];
        readDeviceNameFile(deviceName);
        initDevice(deviceName, false);
        return true;
    }();
    (void)initialized;
}

// The ticks of a run from the snapped start, each fed its trajectory pose,
// recorded into `out`.
std::vector<float> recordTicks(HapticState& state, const std::string& out) {
    Trajectory trajectory;
    EXPECT_EQ(trajectory.load("demoTrajectory.matrix"), 0);
    RecordingBuffers& rec = state.recording;
    rec.recordingCapacity = kTicks;
    rec.playbackLength = kTicks;
    rec.prepareWriteBuffer(out.c_str());
    rec.playbackIndex.store(0);
    rec.running.store(true);
    state.switches.snapObjectToDevice.store(1);
    for (int i = 0; i < kTicks; ++i) {
        feedSimulatedDevicePose(trajectory.transform(std::min(i, trajectory.numFrames() - 1)), 0);
        hapticServoTick(state);
    }
    int rows = 0, columns = 0;
    std::vector<float> frames;
    EXPECT_EQ(readMatrixFloat(out.c_str(), rows, columns, frames), 0);
    EXPECT_EQ(columns, kTicks);
    return frames;
}

// What a configuration edit after reading does to it (a panel value, say).
using Edit = void (*)(SceneConfiguration&);

// The interactive program's assembly, hooks off, as hapticsim starts it.
std::vector<float> interactiveRecording(Edit edit, float& staticDamping) {
    SceneConfiguration config{};
    PanelVariables variables;
    PanelContext context{config, variables};
    UiScene ui(config, variables, context, false);
    InteractiveScene scene;
    captureStdout([&] {
        readSceneConfiguration("scene.config", false, config);
        edit(config);
        assembleInteractiveScene(config, scene, ui, SceneHooks{});
        initializeDeviceOnce();
    });
    staticDamping = ui.state->coupling.staticDamping.load();
    return recordTicks(*ui.state, "interactive.matrix");
}

// hapticsim-replay's assembly, in this process.
std::vector<float> replayRecording(Edit edit, float& staticDamping) {
    SceneConfiguration config{};
    PanelVariables variables;
    PanelContext context{config, variables};
    AssembledScene scene;
    captureStdout([&] {
        readSceneConfiguration("scene.config", false, config);
        edit(config);
        assembleScene(config, scene, context);
        initializeDeviceOnce();
    });
    staticDamping = scene.haptic.state->coupling.staticDamping.load();
    return recordTicks(*scene.haptic.state, "replay.matrix");
}

class SameScene : public testing::Test {
protected:
    void SetUp() override {
        fs::copy(HAPTICSIM_BINARY_DIR "/scenes/small", dir.path(), fs::copy_options::recursive);
    }
    TempDir dir;
};

TEST_F(SameScene, InteractiveAssemblyRecordsWhatTheReplayProgramRecords) {
    const ProgramRun run = runProgram("cd '" + dir.path().string() + "' && '" HAPTICSIM_BINARY_DIR
                                      "/hapticsim-replay' scene.config --ticks " + std::to_string(kTicks) +
                                      " --out replay.matrix </dev/null");
    ASSERT_EQ(run.status, 0) << run.output;
    int rows = 0, columns = 0;
    std::vector<float> replayed;
    ASSERT_EQ(readMatrixFloat(dir.file("replay.matrix").c_str(), rows, columns, replayed), 0);

    InSceneFolder here(dir.path());
    float damping = 0.0f;
    const std::vector<float> interactive = interactiveRecording([](SceneConfiguration&) {}, damping);
    ASSERT_EQ(interactive.size(), replayed.size());
    EXPECT_EQ(interactive, replayed);
    // The run touched the object: the recordings compare contact, not rest.
    float maxContacts = 0.0f;
    for (int k = 0; k < kTicks; ++k) maxContacts = std::max(maxContacts, interactive[30 * k + 24]);
    EXPECT_GT(maxContacts, 0.0f);
}

// A static damping past its range (which the reader refuses, but a value
// edited after reading is not read again) was clamped by the interactive
// program and used as it was by the replay, which then reversed the step in
// contact.
TEST_F(SameScene, ValueOutsideItsRangeIsClampedAlikeInBothAssemblies) {
    InSceneFolder here(dir.path());
    const Edit edit = [](SceneConfiguration& c) { c.staticDamping = 2.0f; };
    float interactiveDamping = 0.0f, replayDamping = 0.0f;
    const std::vector<float> interactive = interactiveRecording(edit, interactiveDamping);
    const std::vector<float> replayed = replayRecording(edit, replayDamping);
    EXPECT_EQ(interactiveDamping, 1.0f);
    EXPECT_EQ(replayDamping, 1.0f);
    EXPECT_EQ(interactive, replayed);
}

// The deformable distance field mode: the interactive assembly sets up the
// held object's field, its panel values and the second integrator as the
// replay does, so the recordings (and the tool's deformation behind them)
// agree bit for bit.
TEST(SameSceneField, InteractiveAssemblyRecordsWhatTheReplayProgramRecords) {
    TempDir dir;
    const ProgramRun prep = runProgram(
        "'" HAPTICSIM_BINARY_DIR "/hapticsim-prep' blob --young 2000 --modes 6 --derivatives 2 --points 2000 "
        "--field-resolution 32 --deformable-tool --tool-young 4000 --tool-modes 4 --out '" + dir.file("scene") + "'");
    ASSERT_EQ(prep.status, 0) << prep.output;
    const ProgramRun run = runProgram("cd '" + dir.file("scene") + "' && '" HAPTICSIM_BINARY_DIR
                                      "/hapticsim-replay' scene.config --ticks " + std::to_string(kTicks) +
                                      " --out replay.matrix </dev/null");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_NE(run.output.find("max_abs_q2: "), std::string::npos);
    EXPECT_EQ(run.output.find("max_abs_q2: 0\n"), std::string::npos) << "the tool did not deform";
    int rows = 0, columns = 0;
    std::vector<float> replayed;
    ASSERT_EQ(readMatrixFloat(dir.file("scene/replay.matrix").c_str(), rows, columns, replayed), 0);

    InSceneFolder here(dir.file("scene"));
    float damping = 0.0f;
    const std::vector<float> interactive = interactiveRecording([](SceneConfiguration&) {}, damping);
    EXPECT_EQ(interactive, replayed);
}

}  // namespace
