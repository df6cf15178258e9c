#include "scene/sceneAssembly.h"

#include <cstdio>

#include "scene/panelCallbacks.h"
#include "scene/settingTable.h"

namespace {

void run(const std::function<void()>& hook) {
    if (hook) hook();
}

// The sound filters, with a sound configuration, and the panel's values
// that tune them.
void setUpSoundControls(const SceneConfiguration& config, AssembledScene& scene, PanelContext& context) {
    if (!config.soundSimulation) return;
    setUpSound(config.soundConfigFilename, scene.haptic.numPoints, scene.sound);
    scene.haptic.state->attachSound(scene.sound.modes.get(), scene.sound.nearestNeighbors.data());
    scene.soundControls.filters = scene.sound.filters;
    scene.soundControls.decayTimes = scene.sound.decayTimes;
    scene.soundControls.lastAppliedDecayScaling = scene.sound.decayTimeScaling;
    context.panel.decayTimeScaling = scene.sound.decayTimeScaling;
    context.panel.amplitudeScaling = scene.sound.amplitudeScaling;
    context.sound = &scene.soundControls;
}

// The panel's side of the recording defaults: no buffer enabled, the
// default file names.
void setPanelRecordingDefaults(PanelVariables& p) {
    p.enableReadBuffer = 0;
    p.enableWriteBuffer = 0;
    std::snprintf(p.readBufferName, sizeof p.readBufferName, "readBuffer");
    std::snprintf(p.writeBufferName, sizeof p.writeBufferName, "writeBuffer");
}

// What the settings act on; the deepest rendered level is the tree's.
void connectSettings(HapticScene& h, PanelContext& context) {
    context.state = h.state.get();
    context.integrator = h.integrator.get();
    context.panel.maxRenderedNodeLevel = h.state->traversal.maxRenderedNodeLevel.load();
    // The field is on whatever the key said; the panel starts from there.
    context.deformableField = h.deformableField.get();
    if (context.deformableField) context.scene.enableDeformableDistanceField = 1;
}

}  // namespace

void assembleScene(SceneConfiguration& config, AssembledScene& scene, PanelContext& context,
                   const SceneHooks& hooks) {
    HapticScene& h = scene.haptic;
    run(hooks.loadLighting);
    createCamera(config, h);
    run(hooks.loadRigidObject);
    loadPointShell(config, h);
    loadModalData(config, h);
    run(hooks.createDeformableObject);
    buildIntegrator(config, h);
    createHapticState(config, h);
    loadContactGeometry(config, h);
    if (h.deformableField) run(hooks.createHeldObject);
    deriveSceneCouplingParameters(config, h);
    run(hooks.createSnapshots);
    loadBDTree(config, h);
    loadNormalCorrection(config, h);
    attachPointShell(config, h);
    applySceneSwitches(config, h);
    run(hooks.loadExtraGeometry);
    placeRigidObject(h);
    run(hooks.placeRigidObject);
    loadNormals(config, h);
    setUpSoundControls(config, scene, context);
    setRecordingDefaults(h);
    setPanelRecordingDefaults(context.panel);
    connectSettings(h, context);
    panel::updateReadouts(context);
    applyAllSettings(context);
    publishHapticState(h);
}
