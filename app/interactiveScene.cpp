#include "app/interactiveScene.h"

#include <cstring>

#include "device/servoRate.h"
#include "ui/panelCallbacks.h"

namespace {

// Step 11: the current snapshot and the graphics buffer.
void createSnapshots(const HapticScene& haptic, UiScene& ui) {
    ui.snapshot = std::make_unique<SimulationSnapshot>(haptic.r, 0);
    ui.graphicsBuffer = std::make_unique<GraphicsBuffer>(haptic.r, 0);
}

// Step 19: the rigid object where the identity device pose maps.
void placeRigidObject(HapticScene& haptic, SceneDrawing& drawing) {
    placeRigidObject(haptic);
    double t[3], R[9];
    for (int i = 0; i < 3; i++) t[i] = haptic.rigidObjectPosition[i];
    for (int i = 0; i < 9; i++) R[i] = haptic.rigidObjectRotation[i];
    drawing.rigidObject->SetTranslation(t);
    drawing.rigidObject->SetRotation(R);
}

// Step 21, with a sound configuration.
void setUpSoundControls(const SceneConfiguration& config, InteractiveScene& scene, UiScene& ui) {
    if (!config.soundSimulation) return;
    setUpSound(config.soundConfigFilename, scene.haptic.numPoints, scene.sound);
    scene.soundControls.filters = scene.sound.filters;
    scene.soundControls.decayTimes = scene.sound.decayTimes;
    scene.soundControls.lastAppliedDecayScaling = scene.sound.decayTimeScaling;
    ui.panel.decayTimeScaling = scene.sound.decayTimeScaling;
    ui.panel.amplitudeScaling = scene.sound.amplitudeScaling;
    ui.panelContext.sound = &scene.soundControls;
}

// What the window callbacks and the panel reach.
void connectUi(InteractiveScene& scene, UiScene& ui) {
    HapticScene& h = scene.haptic;
    SceneDrawing& d = scene.drawing;
    ui.lighting = d.lighting.get();
    ui.camera = h.camera.get();
    ui.nearDistance = h.nearClip;
    ui.farDistance = h.farClip;
    ui.rigidObject = d.rigidObject.get();
    ui.deformableObject = d.deformableObject.get();
    ui.extraGeometry = d.extraGeometry.get();
    ui.state = h.state.get();
    ui.pointShellModes = h.pointShellModes.get();
    ui.restPositions = h.restPositions.data();
    ui.tree = h.state->traversal.attached() ? &h.tree : nullptr;
    ui.fieldBox = h.fieldBox;
    HapticState* state = h.state.get();
    ReducedNewmarkSolver* integrator = h.integrator.get();
    scene.rateTargets = std::make_unique<ServoRateTargets>(ServoRateTargets{
        state->rate, state->limits, [integrator](double dt) { integrator->changeTimestep(dt); }});
    PanelContext& p = ui.panelContext;
    p.state = state;
    p.integrator = integrator;
    p.rateTargets = scene.rateTargets.get();
}

// Steps 22 and 23 on the panel's side: the recording defaults, the
// read-outs and every control applied once.
void applyPanel(UiScene& ui) {
    PanelVariables& p = ui.panel;
    p.enableReadBuffer = 0;
    p.enableWriteBuffer = 0;
    std::snprintf(p.readBufferName, sizeof p.readBufferName, "readBuffer");
    std::snprintf(p.writeBufferName, sizeof p.writeBufferName, "writeBuffer");
    p.maxRenderedNodeLevel = ui.state->traversal.maxRenderedNodeLevel.load();
    panel::updateReadouts(ui.panelContext);
    panel::applyAllControls(ui.panelContext);
    ui.controlPanel->setTable(buildControlTable(ui.panelContext));
}

}  // namespace

void assembleInteractiveScene(SceneConfiguration& config, InteractiveScene& scene, UiScene& ui) {
    HapticScene& h = scene.haptic;
    SceneDrawing& d = scene.drawing;
    loadLighting(config, d);                   // 1
    createCamera(config, h);                   // 2
    loadRigidObject(config, d);                // 3
    loadPointShell(config, h);                 // 4
    loadModalData(config, h);                  // 5
    createDeformableObject(config, *h.U, d);   // 6
    buildIntegrator(config, h);                // 7
    createHapticState(config, h);              // 8
    loadContactGeometry(config, h);            // 9
    deriveSceneCouplingParameters(config, h);  // 10
    createSnapshots(h, ui);                    // 11
    loadBDTree(config, h);                     // 12 - 14
    loadNormalCorrection(config, h);           // 15
    attachPointShell(config, h);               // 16
    applySceneSwitches(config, h);             // 17
    loadExtraGeometry(config, d);              // 18
    placeRigidObject(h, d);                    // 19
    loadNormals(config, h);                    // 20
    setUpSoundControls(config, scene, ui);     // 21
    setRecordingDefaults(h);                   // 22
    connectUi(scene, ui);
    applyPanel(ui);                            // 23
    publishHapticState(h);                     // 24
}
