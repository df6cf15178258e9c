/*
 * Joins the shared scene assembly to the window. drawingHooks wraps the drawing steps in
 * callbacks, assembleInteractiveScene passes them to assembleScene, and connectUi then hands the
 * results to UiScene as raw pointers. InteractiveScene keeps ownership of what those pointers
 * reach, so it has to outlive their use by the window callbacks and the panel.
 */
#include "app/interactiveScene.h"

#include "device/servoRate.h"

namespace {

// The drawn rigid object where the identity device pose maps.
void placeDrawnRigidObject(const HapticScene& haptic, SceneDrawing& drawing) {
    double t[3], R[9];
    for (int i = 0; i < 3; i++) t[i] = haptic.rigidObjectPosition[i];
    for (int i = 0; i < 9; i++) R[i] = haptic.rigidObjectRotation[i];
    drawing.rigidObject->SetTranslation(t);
    drawing.rigidObject->SetRotation(R);
}

// What the window callbacks and the panel reach.
void connectUi(InteractiveScene& scene, UiScene& ui) {
    HapticScene& h = scene.assembled.haptic;
    SceneDrawing& d = scene.drawing;
    ui.lighting = d.lighting.get();
    ui.camera = h.camera.get();
    ui.nearDistance = h.nearClip;
    ui.farDistance = h.farClip;
    ui.rigidObject = d.rigidObject.get();
    ui.deformableObject = d.deformableObject.get();
    ui.heldObject = d.heldObject.get();
    // createReducedObject clears this flag when it falls back to the CPU, so reading it after the
    // hooks have run gives the renderer really in use.
    ui.heldObjectOnGPU = h.deformableField && h.deformableField->config.renderOnGPU;
    ui.extraGeometry = d.extraGeometry.get();
    ui.state = h.state.get();
    ui.pointShellModes = h.pointShellModes.get();
    // Points into the vector's storage, so restPositions must not be resized from here on.
    ui.restPositions = h.restPositions.data();
    // The tree object exists in either case; null tells the UI that no traversal is attached to
    // it.
    ui.tree = h.state->traversal.attached() ? &h.tree : nullptr;
    ui.fieldBox = h.fieldBox;
    HapticState* state = h.state.get();
    ReducedNewmarkSolver* integrator = h.integrator.get();
    ReducedNewmarkSolver* fieldIntegrator = h.deformableField ? h.deformableField->model.integrator.get() : nullptr;
    // A rate change has to reach both integrators, or the two models would step with different
    // times. The lambda holds raw pointers; rateTargets is the last member of InteractiveScene and
    // so is destroyed before the integrators.
    scene.rateTargets = std::make_unique<ServoRateTargets>(
        ServoRateTargets{state->rate, state->limits, [integrator, fieldIntegrator](double dt) {
                             integrator->changeTimestep(dt);
                             if (fieldIntegrator) fieldIntegrator->changeTimestep(dt);
                         }});
    ui.panelContext.rateTargets = scene.rateTargets.get();
    // Comes last because the table is built from the context, which must already carry the rate
    // targets.
    if (ui.controlPanel) ui.controlPanel->setTable(buildControlTable(ui.panelContext));
}

}  // namespace

SceneHooks drawingHooks(SceneConfiguration& config, InteractiveScene& scene, UiScene& ui) {
    SceneDrawing& d = scene.drawing;
    HapticScene& h = scene.assembled.haptic;
    // Nothing is loaded yet: the lambdas hold references and dereference h.U or h.deformableField
    // only when called. createDeformableObject therefore needs U loaded first, and
    // createHeldObject needs a deformable field.
    SceneHooks hooks;
    hooks.loadLighting = [&config, &d] { loadLighting(config, d); };
    hooks.loadRigidObject = [&config, &d] { loadRigidObject(config, d); };
    hooks.createDeformableObject = [&config, &h, &d] { createDeformableObject(config, *h.U, d); };
    hooks.createHeldObject = [&config, &h, &d] { createHeldObject(config, *h.deformableField, d); };
    hooks.createSnapshots = [&h, &ui] {
        const int r2 = h.deformableField ? h.deformableField->r2 : 0;
        ui.snapshot = std::make_unique<SimulationSnapshot>(h.r, r2);
        ui.graphicsBuffer = std::make_unique<GraphicsBuffer>(h.r, r2);
    };
    hooks.loadExtraGeometry = [&config, &d] { loadExtraGeometry(config, d); };
    hooks.placeRigidObject = [&h, &d] { placeDrawnRigidObject(h, d); };
    return hooks;
}

void assembleInteractiveScene(SceneConfiguration& config, InteractiveScene& scene, UiScene& ui,
                              const SceneHooks& hooks) {
    assembleScene(config, scene.assembled, ui.panelContext, hooks);
    connectUi(scene, ui);
}
