/*
 * Brings the servo's state to the graphics side once per idle call. idle saves a frame if dumping
 * is on, checks that the servo callback still runs, fills the snapshot, renews the slower
 * statistics and lets the graphics buffer record or replace the snapshot. The meshes are deformed
 * last, from whatever the snapshot then holds, so a replay moves them just as live data does.
 */
#include "ui/idle.h"

#include "graphics/glHeaders.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "device/schedulerControl.h"
#include "graphics/sceneObjectReduced.h"
#include "io/outputFile.h"
#include "servo/hapticState.h"
#include "ui/display.h"
#include "ui/uiScene.h"
#include "ui/windowTitle.h"

namespace {

// Each statistic is loaded on its own, without ordering, so one snapshot may mix values of
// neighbouring ticks. That is enough for read-outs.
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr double kStatisticsPeriod = 0.25;  // s

double nowSeconds() {
    using namespace std::chrono;
    // The steady clock does not follow changes of the system time, so the elapsed time cannot turn
    // negative.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Adds a half and truncates, which suits values of zero or more, such as the mean counts passed
// here: 2.4 gives 2 and 2.5 gives 3.
int rounded(double x) { return static_cast<int>(x + 0.5); }

[[noreturn]] void servoCallbackExited() {
    std::printf("The main scheduler callback has exited\n");
    std::printf("Press any key to quit.\n");
    // Flushed before the wait, so that the prompt is out even when stdout is redirected and fully
    // buffered.
    std::fflush(stdout);
    std::getchar();
    std::exit(-1);
}

void copyState(UiScene& ui) {
    HapticState& state = *ui.state;
    SimulationSnapshot& s = *ui.snapshot;
    state.copyReducedCoordinates(s.q.data());
    // Converted from the doubles just copied instead of being read from the state again, so both
    // precisions describe the same instant.
    for (std::size_t i = 0; i < s.q.size(); i++) s.qFloat[i] = static_cast<float>(s.q[i]);
    state.copyDeformableFieldCoordinates(s.distanceFieldQ.data());
    for (std::size_t i = 0; i < s.distanceFieldQ.size(); i++) s.distanceFieldQFloat[i] = static_cast<float>(s.distanceFieldQ[i]);
    state.copyDevicePose(s.devicePosition, s.deviceRotation);
    state.copyObjectPose(s.objectPosition, s.objectRotation);
    s.pointsEvaluated = rounded(state.statistics.evaluatedMean.mean.load(kRelaxed));
    s.nodesExpanded = state.statistics.nodesExpanded.load(kRelaxed);
    s.lowBudget = state.traversal.lowBudget;
    s.budget = state.traversal.budget;
    s.servoRate = state.timing.servoRate.load(kRelaxed);
    s.servoTick = state.timing.tickCount.load(kRelaxed);
    s.pointsInContact = rounded(state.statistics.contactMean.mean.load(kRelaxed));
    s.renderedLevel = state.traversal.renderedLevel.load(kRelaxed);
    s.workspaceIndexing = state.indexing.indexLatch.load(kRelaxed) ? 1 : 0;
}

// Every quarter second: the graphics rate, the last output, the motor
// temperatures and the window title.
void updateStatistics(UiScene& ui) {
    const double now = nowSeconds();
    const double elapsed = now - ui.lastUpdateSeconds;
    // Leaves framesSinceUpdate running, so the frames of the whole period are counted: 15 frames
    // in 0.25 s give a rate of 60.
    if (elapsed < kStatisticsPeriod) return;
    HapticState& state = *ui.state;
    SimulationSnapshot& s = *ui.snapshot;
    s.graphicsRate = ui.framesSinceUpdate / elapsed;
    ui.framesSinceUpdate = 0;
    for (int a = 0; a < 3; a++) {
        s.force[a] = state.output.lastForce[a].load(kRelaxed);
        s.torque[a] = state.output.lastTorque[a].load(kRelaxed);
    }
    float temperatures[kNumMotors] = {};
    readAndCheckMotorTemperatures(ui.deviceOutputDOF, ui.temperatureMonitor, state.ramp, temperatures);
    // Seconds to whole microseconds: a mean of 0.001 gives 1000.
    s.servoTickMicroseconds = static_cast<int>(state.timing.schedulerStamp.mean.load(kRelaxed) * 1000000 + 0.5);
    // Kept as whole hundredths: a reading of 0.634 becomes 63.
    for (int m = 0; m < kNumMotors; m++) s.motorTemperatures[m] = static_cast<int>(temperatures[m] * 100 + 0.5);
    glutSetWindowTitle(windowTitle(s.servoTickMicroseconds, s.motorTemperatures, ui.deviceOutputDOF).c_str());
    ui.lastUpdateSeconds = now;
}

}  // namespace

void dumpNormals() {
    HapticState& state = *uiScene().state;
    std::printf("Dumping current normals to out.normals...\n");
    // Through a temporary, so a failed dump leaves the previous one whole.
    AtomicOutputFile file("out.normals");
    bool ok = file.file() && std::fprintf(file.file(), "%d\n", state.numPoints()) > 0;
    // The first failed write ends the loop, and the test after it then skips commit.
    for (int i = 0; ok && i < state.numPoints(); i++) {
        float n[3];
        state.currentNormal(i, n);
        ok = std::fprintf(file.file(), "%G %G %G\n", n[0], n[1], n[2]) > 0;
    }
    if (!ok || !file.commit()) std::printf("Error: cannot write out.normals.\n");
}

void idle() {
    UiScene& ui = uiScene();
    glutSetWindow(ui.graphicsWindow);
    // Runs before the new state is copied, so the saved image shows the snapshot of the previous
    // idle call. The frame is drawn afresh without a swap, because a swap leaves the back buffer's
    // contents undefined.
    if (ui.frameDump.on()) {
        drawFrame();
        ui.frameDump.saveFrame(ui.scene.windowWidth, ui.scene.windowHeight);
    }
    // Only a poll: HD_WAIT_CHECK_STATUS returns at once, and false means that the callback is no
    // longer scheduled.
    if (!hdWaitForCompletion(servoCallbackHandle(), HD_WAIT_CHECK_STATUS)) servoCallbackExited();
    copyState(ui);
    if (ui.normalsDumpRequested) {
        dumpNormals();
        ui.normalsDumpRequested = false;
    }
    updateStatistics(ui);
    // Must stay between the copy and the mesh updates: earlier, copyState would overwrite the
    // replayed frame; later, the meshes would show the live state.
    ui.graphicsBuffer->step(*ui.snapshot);
    if (!ui.scene.rigidSimulation) {
        ui.deformableObject->AssignQ(ui.snapshot->q.data());
        ui.deformableObject->ComputeDisplacements();
    }
    if (ui.heldObject) {
        ui.heldObject->AssignQ(ui.snapshot->distanceFieldQ.data());
        ui.heldObject->ComputeDisplacements();
    }
    ui.framesSinceUpdate++;
    glutPostRedisplay();
    if (ui.controlPanel) {
        // updateStatistics sets the counter to 0, so after the increment above it is 1 in the call
        // that renewed the figures.
        if (ui.framesSinceUpdate == 1) ui.controlPanel->requestRedraw(1);  // the read-outs, four times a second
        ui.controlPanel->idle();
    }
}
