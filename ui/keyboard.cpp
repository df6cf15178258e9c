/*
 * Turns key presses into display flags, device actions and printed diagnostics. keyboard offers a
 * key to developerKey first when developer mode is on, then to its own switch and last to
 * toggleKey, and finally asks for a redraw. Pause, calibration and frame dumping go through
 * stopSimulation and resumeSimulation, which change the schedulerStopped mark together with the
 * scheduler.
 */
#include "ui/keyboard.h"

#include "graphics/glHeaders.h"

#include <cmath>
#include <cstdio>

#include "device/deviceSetup.h"
#include "device/schedulerControl.h"
#include "reduced/reducedNewmarkSolver.h"
#include "servo/hapticState.h"
#include "scene/orbitCamera.h"
#include "scene/panelCallbacks.h"
#include "ui/uiScene.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr unsigned char kEscape = 27;
constexpr unsigned char kHandleButtonKey = ' ';

const char* onOff(bool on) { return on ? "on" : "off"; }

void togglePause(UiScene& ui) {
    if (ui.paused) {
        // The view of the moment of pausing returns before the scheduler starts, so camera moves
        // made during the pause are dropped and the servo does not resume with their device map.
        ui.camera->restoreView();
        resumeSimulation();
    } else {
        ui.camera->saveView();
        stopSimulation();
    }
    ui.paused = !ui.paused;
}

void toggleFrameDumping(UiScene& ui) {
    HapticState& state = *ui.state;
    if (!ui.frameDump.on()) {
        // A failed start leaves before anything else has changed: forces stay as they were and the
        // scheduler keeps running.
        if (!ui.frameDump.start()) return;
        // Forces and torques are switched off before the scheduler stops, and the scene keeps what
        // the setters return, so the panel read-outs refreshed below can agree with the state.
        // Ending the dump resumes the scheduler but does not switch them on again.
        ui.scene.enableForces = state.setRenderForces(0);
        ui.scene.enableTorques = state.setRenderTorques(0);
        panel::updateReadouts(ui.panelContext);
        stopSimulation();
    } else {
        ui.frameDump.stop();
        resumeSimulation();
    }
    std::printf("Graphics frame dumping turned %s.\n", onOff(ui.frameDump.on()));
}

void calibrate() {
    // The scheduler stands still while the device is calibrated. The restart also snaps the object
    // to the device, whose reported pose may differ afterwards.
    stopSimulation();
    calibrateDevice(false);
    resumeSimulation();
}

void toggleContactDisplay(UiScene& ui) {
    ui.toggles.contacts = !ui.toggles.contacts;
    // The flag tells the servo side whether to gather contact lists, so the work is asked for only
    // while they are displayed.
    ui.state->contactSettings.collectContactLists.store(ui.toggles.contacts, kRelaxed);
    if (ui.toggles.contacts) {
        ui.state->allocateContactLists(ui.evaluatedPoints, ui.contactPoints);
    } else {
        ui.evaluatedPoints = {};
        ui.contactPoints = {};
    }
}

void printCamera(const OrbitCamera& camera) {
    double eye[3];
    camera.getEye(eye);
    std::printf("Camera is positioned at: %G %G %G\n", eye[0], eye[1], eye[2]);
    std::printf("Camera radius is: %G \n", camera.radius());
    // The angles are held in radians and printed in degrees: 0.7854 prints as about 45.
    std::printf("Camera Phi is: %G \n", camera.longitude() * 180.0 / M_PI);
    std::printf("Camera Theta is: %G \n", camera.latitude() * 180.0 / M_PI);
}

// Prints the coordinates that the shared state hands out, the same source the snapshot is filled
// from; printIntegratorQ reads the solver's own vector instead.
void printStateQ(HapticState& state) {
    std::vector<double> q(state.numModes());
    state.copyReducedCoordinates(q.data());
    for (double v : q) std::printf("%G ", v);
    std::printf("\n");
}

void printIntegratorQ(const ReducedNewmarkSolver* integrator) {
    // Without an integrator only the line end is printed.
    if (integrator)
        for (int i = 0; i < integrator->r(); i++) std::printf("%f ", integrator->q()[i]);
    std::printf("\n");
}

// Keys that work only in developer mode; false when the key is not one.
bool developerKey(UiScene& ui, unsigned char key) {
    switch (key) {
        case ',':
            // The toggle returns the new setting, so the message tells what is now in force.
            std::printf("Graphics buffer state READ turned %s.\n", onOff(ui.graphicsBuffer->toggleRead()));
            return true;
        case '.':
            std::printf("Graphics buffer state WRITE turned %s.\n", onOff(ui.graphicsBuffer->toggleWrite()));
            return true;
        case 'X': toggleFrameDumping(ui); return true;
        case 't': panel::startRecording(ui.panelContext); return true;
        case 'y': panel::stopRecording(ui.panelContext); return true;
        case 'z': printIntegratorQ(ui.panelContext.integrator); return true;
        default: return false;
    }
}

void toggleKey(UiScene& ui, unsigned char key) {
    DisplayToggles& t = ui.toggles;
    switch (key) {
        case 'P': t.domains = !t.domains; break;
        case 'a': t.axes = !t.axes; break;
        case 'e': t.deformableObject = !t.deformableObject; break;
        case 'q': t.rigidObject = !t.rigidObject; break;
        case 'r': t.distanceFieldVertices = !t.distanceFieldVertices; break;
        case 'w': ui.scene.renderWireframe = !ui.scene.renderWireframe; break;
        // Node points need the normals; node normals need the points.
        case 'p': t.nodePoints = !t.nodePoints && ui.state->contactSettings.useNormals.load(kRelaxed); break;
        // With the points hidden, this key can only switch the normals off.
        case 'n': t.nodeNormals = !t.nodeNormals && t.nodePoints; break;
        case 'k': toggleContactDisplay(ui); break;
        default: break;
    }
}

}  // namespace

void stopSimulation() {
    uiScene().schedulerStopped = true;
    stopScheduler();
}

void resumeSimulation() {
    UiScene& ui = uiScene();
    ui.schedulerStopped = false;
    // Stored before the scheduler starts, so that the request is already waiting when the servo
    // resumes. The handle may have moved in the meantime, and without the snap the object would
    // start out away from it.
    ui.state->switches.snapObjectToDevice.store(1, kRelaxed);
    startScheduler();
}

void keyboard(unsigned char key, int, int) {
    UiScene& ui = uiScene();
    // A developer key hides an ordinary key of the same character, and returns before the redraw
    // requests at the end.
    if (ui.developerMode && developerKey(ui, key)) return;
    switch (key) {
        // There is no break, so this relies on exitProgram not returning; otherwise control would
        // fall into the next case and press the handle button.
        case kEscape: panel::exitProgram(ui.panelContext);
        case kHandleButtonKey: ui.handle.setButton(true); break;
        // Only files a request; the reset itself is not carried out in this callback.
        case '0': ui.state->reduced.requestReset(); break;
        case 'L': togglePause(ui); break;
        case 'l':
            // Unlike 'L', this key only resumes: pressed while the simulation runs, it does
            // nothing.
            if (ui.paused) togglePause(ui);
            break;
        // Only sets a flag. The next idle call writes the file and clears it, so several presses
        // before that give one dump.
        case 'N': ui.normalsDumpRequested = true; break;
        case 'Q': printStateQ(*ui.state); break;
        case '\\': ui.camera->reset(); break;
        case 'c': calibrate(); break;
        case 'i': printCamera(*ui.camera); break;
        case 's':
            ui.scene.enableVCSaturation = !ui.scene.enableVCSaturation;
            panel::saturationEnable(ui.panelContext);
            break;
        default: toggleKey(ui, key); break;
    }
    if (ui.controlPanel) ui.controlPanel->requestRedraw();
    glutPostRedisplay();
}

void keyboardUp(unsigned char key, int, int) {
    // Ends the hold that the press began. While the handle is not driven from this window,
    // setButton ignores both.
    if (key == kHandleButtonKey) uiScene().handle.setButton(false);
}
