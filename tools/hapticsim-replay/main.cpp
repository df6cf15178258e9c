// hapticsim-replay: the haptic loop without graphics. Loads a scene as
// hapticsim does, drives the simulated device with a trajectory, runs the
// servo ticks as fast as possible or through the scheduler in real time,
// writes the recording frames and prints the tick statistics.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "io/fatalErrors.h"
#include "io/memoryBudget.h"
#include "io/outputFile.h"
#include "config/sceneConfiguration.h"
#include "scene/sceneAssembly.h"
#include "scene/settingTable.h"
#include "device/deviceSetup.h"
#include "device/schedulerControl.h"
#include "device/simulatedDeviceControl.h"
#include "device/trajectory.h"
#include "io/matrixFile.h"
#include "servo/recording.h"
#include "displayCopies.h"
#include "replayOptions.h"
#include "deformationOutput.h"
#include "tickRecord.h"

namespace {

SceneConfiguration config;
OptionString deviceName;
// The panel's variables at their initial values: the replay applies the
// same settings as the interactive program, from the same table.
PanelVariables panelVariables;

void applyOverrides(const ReplayOptions& o, SceneConfiguration& c) {
    if (o.budget > 0) c.maxNumProcessedNodes = o.budget;
    if (o.allPoints) c.enableNestedTree = 0;
    if (o.rigid) c.rigidSimulation = 1;
}

// The device reads its settings file, but the poses come from the replay.
void initializeDevice() {
    SimulatedDeviceSettings settings;
    if (loadSimulatedDeviceSettings(kSimulatedDeviceSettingsPath, settings) != 0) std::exit(1);
    settings.trajectoryFile = kNoFile;
    useSimulatedDeviceSettings(settings);
    initDevice(deviceName, false);
}

// The servo rate of the run: time step, step limits and the integrator.
void setRate(HapticScene& scene, unsigned long rate) {
    HapticState& s = *scene.state;
    const double dt = 1.0 / static_cast<double>(rate);
    s.rate.schedulerRate.store(static_cast<double>(rate));
    s.rate.timestep.store(dt);
    s.limits.applyTimestep(dt);
    scene.integrator->changeTimestep(dt);
    if (scene.deformableField != nullptr) scene.deformableField->model.integrator->changeTimestep(dt);
}

void startRecording(HapticState& s, const ReplayOptions& o, long ticks) {
    s.recording.recordingCapacity = static_cast<int>(ticks);
    s.recording.playbackLength = static_cast<int>(ticks);
    if (!o.outFile.empty()) s.recording.prepareWriteBuffer(o.outFile.c_str());
    s.recording.playbackIndex.store(0);
    s.recording.running.store(!o.outFile.empty());
}

// The main thread copies out of the state as the display will meanwhile.
// Without real-time priority a loaded machine runs the ticks late, so the
// wall time, the rate achieved and a refused priority are printed.
void runRealtime(HapticState& state, TickRecord& record, unsigned long rate) {
    hdSetSchedulerRate(rate);
    bindServoTick(runRecordedTick, &record);
    const auto start = std::chrono::steady_clock::now();
    scheduleServo();
    copyLikeTheDisplayUntilDone(state, record);
    stopScheduler();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!schedulerHasRealTimePriority())
        std::printf("Warning: real-time priority was refused; the servo ticks ran at normal priority.\n");
    std::printf("wall_s: %.3f\n", wall);
    std::printf("achieved_rate_hz: %.1f\n", wall > 0 ? static_cast<double>(record.count.load()) / wall : 0.0);
}

// The files a run reads: none of them may be its output.
std::vector<std::string> inputsOf(const ReplayOptions& o, const SceneConfiguration& c) {
    std::vector<std::string> inputs = {o.sceneFile, o.trajectoryFile, kSimulatedDeviceSettingsPath};
    for (const char* name :
         {c.rigidObjectFilename, c.distanceFieldFilename, c.deformableObjectFilename, c.deformablePointShellFilename,
          c.nestedPointTreeFilename, c.modesFilename, c.pointShellModesFilename, c.pointShellNormalCorrectionFilename,
          c.cubicPolynomialFilename, c.pointShellNormalsFilename, c.extraSceneGeometry, c.lightingConfigFilename,
          c.deformableDistanceFieldConfigFilename, c.soundConfigFilename})
        inputs.emplace_back(name);
    return inputs;
}

// The largest displacement in millimetres (prepared scenes are in metres)
// that the modes in modesPath give the first r of q's stride floats per
// tick; false after a message when the file does not hold r modes.
bool largestDisplacementMm(const char* modesPath, int r, const float* q, int stride, long ticks, double& mm) {
    mm = 0.0;
    if (r == 0 || std::string(modesPath) == kNoFile) return true;
    int rows = 0, columns = 0;
    std::vector<float> modes;
    if (readMatrixFloat(modesPath, rows, columns, modes) != 0 || columns != r) {
        std::printf("Error: %s does not hold the scene's %d modes.\n", modesPath, r);
        return false;
    }
    mm = 1e3 * largestSurfaceDisplacement(modes, rows, columns, q, stride, ticks);
    return true;
}

// The largest surface displacement of the deformable mesh and, with a
// deformable distance field, of the held object; when asked, the reduced
// coordinates of every tick (q, then q2).
int reportDeformation(const ReplayOptions& o, const TickRecord& record, const DeformableFieldScene* field) {
    const int stride = record.modes + record.fieldModes;
    double mm = 0.0;
    if (!largestDisplacementMm(config.modesFilename, record.modes, record.q.data(), stride, record.ticks, mm)) return 1;
    std::printf("max_surface_displacement_mm: %.6f\n", mm);
    if (field != nullptr) {
        if (!largestDisplacementMm(field->config.modesFilename, record.fieldModes, record.q.data() + record.modes,
                                   stride, record.ticks, mm))
            return 1;
        std::printf("max_held_object_displacement_mm: %.6f\n", mm);
    }
    std::fflush(stdout);
    if (o.qOutFile.empty()) return 0;
    return writeReducedCoordinates(o.qOutFile, {o.sceneFile, o.trajectoryFile, o.outFile}, stride, record.q,
                                   record.ticks);
}

}  // namespace

int runReplay(int argc, char** argv) {
    ReplayOptions options;
    if (int status = parseReplayOptions(argc, argv, options); status != 0) return status == 2 ? 0 : 1;
    std::printf("Starting application.\n");
    std::printf("Loading scene configuration from %s.\n", options.sceneFile.c_str());
    readDeviceNameFile(deviceName);
    readSceneConfiguration(options.sceneFile.c_str(), false, config);
    applyOverrides(options, config);

    // Checked before the scene is assembled and the ticks run.
    if (!options.outFile.empty())
        if (const std::string e = outputPathError(options.outFile, inputsOf(options, config)); !e.empty()) {
            std::printf("Error: %s; nothing was run.\n", e.c_str());
            return 1;
        }
    Trajectory trajectory;
    if (trajectory.load(options.trajectoryFile.c_str()) != 0) return 1;
    const long ticks = options.ticks > 0 ? options.ticks : trajectory.numFrames();
    // Checked before the scene is assembled: the per-tick record and the
    // recording are known from the tick count alone.
    const std::size_t perTick = TickRecord::kBytesPerTick + (options.outFile.empty() ? 0 : kFrameFloats * sizeof(float));
    const std::string what = "a replay of " + std::to_string(ticks) + " ticks";
    if (!fitsInMemoryOrSay(static_cast<std::uint64_t>(ticks) * perTick, what.c_str())) return 1;

    static AssembledScene assembled;
    PanelContext settings{config, panelVariables};
    assembleScene(config, assembled, settings);
    HapticScene& scene = assembled.haptic;
    setRate(scene, options.rate);
    if (options.fieldOff) {
        // As the panel's checkbox does.
        config.enableDeformableDistanceField = 0;
        settingCallback(Setting::fieldEnable)(settings);
    }
    initializeDevice();

    HapticState& state = *scene.state;
    const std::string qWhat = "the reduced coordinates of " + std::to_string(ticks) + " ticks";
    const int fieldModes = scene.deformableField ? scene.deformableField->r2 : 0;
    if (!fitsInMemoryOrSay(static_cast<std::uint64_t>(ticks) * (state.numModes() + fieldModes) * sizeof(float),
                           qWhat.c_str()))
        return 1;
    TickRecord record(ticks, trajectory, state);
    startRecording(state, options, ticks);
    state.switches.snapObjectToDevice.store(1);
    if (options.realtime) {
        runRealtime(state, record, options.rate);
    } else {
        while (!record.done()) record.runTick();
    }
    std::fflush(stdout);
    printFigures(record, options.realtime, 1.0 / static_cast<double>(options.rate));
    const int status = reportDeformation(options, record, scene.deformableField.get());
    // The recording is written when the run ends; a failed write (full disk,
    // a device that refuses it) was reported then and fails the run.
    return state.recording.writeFailed.load() ? 1 : status;
}

// An allocation that fails ends with a message and status 1, not an uncaught exception.
int main(int argc, char** argv) { return runReportingAllocationFailure(runReplay, argc, argv); }
