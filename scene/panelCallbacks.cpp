/*
 * Carries values edited on the panel into the running simulation. A callback typically brings its
 * value into range, leaves the result where the panel shows it, and stores it in the shared state,
 * the integrator or the sound filters. Values that shape the virtual coupling go through
 * recomputeCoupling, which derives the whole set again, and updateReadouts then loads the derived
 * values for the two texts. Callbacks that reach the state use its pointer unchecked, exitProgram
 * apart, so it must be set before they run; the integrator, the sound controls and the rate
 * targets may be null.
 */
#include "scene/panelCallbacks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "config/sceneConfiguration.h"
#include "device/hdApi.h"
#include "device/servoRate.h"
#include "reduced/modalSoundFilter.h"
#include "reduced/reducedNewmarkSolver.h"
#include "reduced/soundDecayScaling.h"
#include "servo/couplingParameters.h"
#include "servo/hapticState.h"

namespace panel {
namespace {

// Relaxed order keeps each single load or store whole but orders nothing between them: a reader on
// another thread may see one new value beside an old one.
constexpr auto kRelaxed = std::memory_order_relaxed;

// The coupling parameters all follow from the scene's values; recomputing
// them together keeps them consistent whichever one changed.
void recomputeCoupling(PanelContext& c) {
    const SceneConfiguration& s = c.scene;
    HapticState& state = *c.state;
    // The inputs come from the scene, not from the panel or the state, so a callback must finish
    // clamping its scene value before it calls this.
    CouplingInputs in{s.kVC, s.kWall, s.forceToTorqueFactor, s.renderedTorqueStiffness,
                      s.maxVelocity, s.maxAngularVelocity, s.maxVoxelPenetrationDepth};
    deriveCouplingParameters(in, state.deviceMap.positionScale(), state.forceUnitScale,
                             state.rate.timestep.load(kRelaxed), state.contactScene.voxelSize[0], state.coupling,
                             state.limits);
}

// With saturation on, the coupling counts 6 degrees of freedom when rotation is enabled and 3 when
// it is not. With saturation off the stored count stays as it was.
void setCouplingDOFsForSaturation(PanelContext& c) {
    if (c.scene.enableVCSaturation)
        c.state->coupling.couplingDOFs.store(c.panel.rotationalDOFs ? 6 : 3, kRelaxed);
}

bool hasTree(const PanelContext& c) { return c.state->traversal.attached(); }

}  // namespace

// Reads only values already stored in the state, so it must run after recomputeCoupling, or the
// texts show the previous coupling.
void updateReadouts(PanelContext& c) {
    const HapticState& state = *c.state;
    const double s = state.deviceMap.positionScale();
    const float u = state.forceUnitScale;
    const float kVc = state.coupling.couplingStiffness.load(kRelaxed);
    const float kEnv = state.coupling.environmentStiffness.load(kRelaxed);
    PanelVariables& p = c.panel;
    // The coupling and the environment act as two springs in series, so the softer one dominates:
    // stiffnesses 1 and 3 give 1 / (1 + 1/3) = 0.75, before the position and force scales. An
    // environment stiffness of 0 makes its reciprocal infinite and the read-out 0.
    p.effectiveStiffness = static_cast<float>(s * u / (1.0 / kVc + 1.0 / kEnv));
    // The spring force at a depth of half a voxel: a voxel of 0.02, a stiffness of 100 and a force
    // unit of 2 give 0.02 * 100 * 2 * 0.5 = 2.
    p.halfVoxelForce = state.contactScene.voxelSize[0] * kEnv * u * 0.5f;
    // A value of -1 stands for no limit. The text below tests the same switch, so this marker is
    // never printed.
    p.maxLinearForce = c.scene.enableVCSaturation ? state.coupling.maxCouplingForce.load(kRelaxed) * u * 0.5f : -1.0f;
    std::snprintf(p.stiffnessText, sizeof p.stiffnessText, "Effective stiffness [N/mm]: %f", p.effectiveStiffness);
    if (c.scene.enableVCSaturation)
        std::snprintf(p.forceText, sizeof p.forceText, "Maximum linear force [N]: %f", p.maxLinearForce);
    else
        std::snprintf(p.forceText, sizeof p.forceText, "Force at half of a voxel [N]: %f", p.halfVoxelForce);
}

// The order matters: the clamped value feeds the derivation, and the read-outs load what the
// derivation stored.
void couplingStiffness(PanelContext& c) {
    keepInSceneKeyRange("kVC", c.scene.kVC);
    recomputeCoupling(c);
    updateReadouts(c);
}

// Raises a smaller value to the point of the coupling's range that lies nearest to 0, and sets no
// upper bound. Since even a 0 may be raised, the setting table leaves this callback out at start.
void environmentStiffness(PanelContext& c) {
    // The file marks an absent environment stiffness with a negative value,
    // so its key has no range; the panel keeps it to the coupling's.
    c.scene.kWall = static_cast<float>(std::max<double>(c.scene.kWall, nearestInSceneKeyRange("kVC", 0)));
    recomputeCoupling(c);
    updateReadouts(c);
}

void torqueForceBalance(PanelContext& c) {
    keepInSceneKeyRange("forceToTorqueFactor", c.scene.forceToTorqueFactor);
    recomputeCoupling(c);
}

void renderedTorqueStiffness(PanelContext& c) {
    keepInSceneKeyRange("renderedTorqueStiffness", c.scene.renderedTorqueStiffness);
    recomputeCoupling(c);
}

void staticDamping(PanelContext& c) {
    keepInSceneKeyRange("staticDamping", c.scene.staticDamping);
    // Static damping is not one of the coupling inputs, so it is stored directly and nothing is
    // derived again.
    c.state->coupling.staticDamping.store(c.scene.staticDamping, kRelaxed);
}

void saturationEnable(PanelContext& c) {
    c.state->switches.vcSaturation.store(c.scene.enableVCSaturation, kRelaxed);
    // Switching saturation on must also set the degrees of freedom, because the count is not
    // maintained while saturation is off.
    setCouplingDOFsForSaturation(c);
    updateReadouts(c);
}

void maxVoxelPenetrationDepth(PanelContext& c) {
    keepInSceneKeyRange("maxVoxelPenetrationDepth", c.scene.maxVoxelPenetrationDepth);
    recomputeCoupling(c);
    updateReadouts(c);
}

void enableDeformations(PanelContext& c) {
    // A rigid simulation has nothing to deform: the scene's switch is put back to 0 and the state
    // is left untouched.
    if (c.scene.rigidSimulation) c.scene.enableDeformations = 0;
    else c.state->setDeformationsEnabled(c.scene.enableDeformations);
}

void compliance(PanelContext& c) {
    keepInSceneKeyRange("deformableObjectCompliance", c.scene.deformableObjectCompliance);
    c.state->deformable.compliance.store(c.scene.deformableObjectCompliance, kRelaxed);
}

void lowestFrequency(PanelContext& c) {
    keepInSceneKeyRange("baseFrequency", c.scene.baseFrequency);
    const double f = c.scene.baseFrequency;
    // The polynomial is stored divided by the squared base frequency, so the scale is the square:
    // 30 gives 900, and doubling the frequency makes the internal forces four times as large.
    // Without an integrator the value is only clamped.
    if (c.integrator) c.integrator->setInternalForceScaling(f * f);
}

void massDamping(PanelContext& c) {
    keepInSceneKeyRange("dampingMassCoef", c.scene.dampingMassCoef);
    if (c.integrator) c.integrator->setDampingMassCoef(c.scene.dampingMassCoef);
}

void stiffnessDamping(PanelContext& c) {
    keepInSceneKeyRange("dampingStiffnessCoef", c.scene.dampingStiffnessCoef);
    if (c.integrator) c.integrator->setDampingStiffnessCoef(c.scene.dampingStiffnessCoef);
}

void decayTimeScaling(PanelContext& c) {
    if (!c.sound) return;
    SoundControls& sound = *c.sound;
    // The scaling applied last goes in and the one now in effect comes out. It is kept for the
    // next call and copied to the panel, so both start from what the filters really have.
    sound.lastAppliedDecayScaling =
        applyDecayTimeScaling(sound.filters, sound.decayTimes, c.panel.decayTimeScaling, sound.lastAppliedDecayScaling);
    c.panel.decayTimeScaling = static_cast<float>(sound.lastAppliedDecayScaling);
}

// Nothing is pushed on from here; the callback only keeps the panel's own value from going below
// 0.
void amplitude(PanelContext& c) { c.panel.amplitudeScaling = std::max(c.panel.amplitudeScaling, 0.0f); }

void silence(PanelContext& c) {
    if (!c.sound) return;
    for (ModalSoundFilter& filter : c.sound->filters) filter.resetState();
}

void maxVelocity(PanelContext& c) {
    keepInSceneKeyRange("maxVelocity", c.scene.maxVelocity);
    recomputeCoupling(c);
}

void maxAngularVelocity(PanelContext& c) {
    keepInSceneKeyRange("maxAngularVelocity", c.scene.maxAngularVelocity);
    recomputeCoupling(c);
}

void maxRenderedNodeLevel(PanelContext& c) {
    TraversalBuffers& traversal = c.state->traversal;
    // A negative level becomes 0 first. The level is then read back, so the panel shows the one
    // the traversal holds.
    traversal.setMaxRenderedNodeLevel(std::max(c.panel.maxRenderedNodeLevel, 0));
    c.panel.maxRenderedNodeLevel = traversal.maxRenderedNodeLevel.load(kRelaxed);
}

void gracefulDegradation(PanelContext& c) {
    c.state->contactSettings.gracefulDegradation.store(c.panel.gracefulDegradation, kRelaxed);
    // Only switching the degradation on restarts the level of detail; switching it off leaves the
    // traversal's level alone.
    if (c.panel.gracefulDegradation) c.state->traversal.restartLevelOfDetail();
    updateReadouts(c);
}

void maxProcessedNodes(PanelContext& c) {
    keepInSceneKeyRange("maxNumProcessedNodes", c.scene.maxNumProcessedNodes);
    c.state->setMaxNumProcessedNodes(c.scene.maxNumProcessedNodes, c.scene.maxNumProcessedNodesLowRatio);
}

void schedulerRate(PanelContext& c) {
    if (c.rateTargets) changeServoRate(c.panel.schedulerRateChoice, c.scene.alternativeSchedulerRate, *c.rateTargets);
}

// The setter returns the switch value, which replaces the scene's, so the control shows what the
// state reported and not just what was asked for. Torques work the same way.
void renderForces(PanelContext& c) { c.scene.enableForces = c.state->setRenderForces(c.scene.enableForces); }

void renderTorques(PanelContext& c) { c.scene.enableTorques = c.state->setRenderTorques(c.scene.enableTorques); }

void enableBDTree(PanelContext& c) {
    // Without an attached tree the switch falls back to 0 in the scene too, which displayBDTree
    // tests later.
    if (!hasTree(c)) c.scene.enableNestedTree = 0;
    c.state->contactSettings.useBDTree.store(c.scene.enableNestedTree, kRelaxed);
}

void temporalCoherence(PanelContext& c) {
    c.state->contactSettings.temporalCoherence.store(c.panel.temporalCoherence, kRelaxed);
}

void rotationalDOFs(PanelContext& c) { c.state->setRotationalDOFs(c.panel.rotationalDOFs); }

void displayBDTree(PanelContext& c) {
    PanelVariables& p = c.panel;
    // The spheres need both an attached tree and a traversal that uses it; otherwise the request
    // is dropped.
    if (!hasTree(c) || !c.scene.enableNestedTree) p.displayBDTree = 0;
    c.state->contactSettings.displayBDTree.store(p.displayBDTree, kRelaxed);
    // The spheres shown are those of one traversal: temporal coherence would
    // skip most of them, so it is off while they are shown.
    p.temporalCoherence = p.displayBDTree ? 0 : 1;
    // Pushes the value just set, which replaces any earlier choice of temporal coherence on every
    // call, also when the display is off.
    temporalCoherence(c);
}

void displayContactInfo(PanelContext& c) {
    c.state->switches.displayContactInfo.store(c.panel.displayContactInfo, kRelaxed);
}

void forceSafetySwitch(PanelContext& c) {
    c.state->switches.forceSafetySwitch.store(c.scene.enableForceSafetySwitch, kRelaxed);
    updateReadouts(c);
}

void useVoxmap(PanelContext& c) {
    HapticState& state = *c.state;
    if (c.scene.deformableDistanceFieldMode && state.switches.deformableDistanceFieldEnabled.load(kRelaxed))
        c.panel.useVoxmap = 0;
    // Without a voxmap 0 is stored whatever the panel asks. Reading the value back then clears the
    // panel's control as well.
    state.contactSettings.useVoxmap.store(state.hasVoxmap() ? c.panel.useVoxmap : 0, kRelaxed);
    c.panel.useVoxmap = state.contactSettings.useVoxmap.load(kRelaxed);
    updateReadouts(c);
}

void playbackForces(PanelContext& c) {
    c.state->switches.playbackForces.store(c.panel.playbackForces, kRelaxed);
    updateReadouts(c);
}

// Copies the output switches back from the state, which a buffer run may
// have changed.
static void followOutputSwitches(PanelContext& c) {
    c.scene.enableForces = c.state->switches.renderForces.load(kRelaxed);
    c.scene.enableTorques = c.state->switches.renderTorques.load(kRelaxed);
    updateReadouts(c);
}

void startRecording(PanelContext& c) {
    HapticState& state = *c.state;
    PanelVariables& p = c.panel;
    if (p.enableReadBuffer) {
        // The read buffer is loaded before anything else, so a failed load returns with the output
        // switches unchanged and no write buffer prepared.
        if (state.recording.loadReadBuffer(p.readBufferName) == 2) {
            std::printf("Error loading file %s.\n", p.readBufferName);
            return;
        }
        // A replay plays back the recorded motion; it sends no output.
        c.scene.enableForces = 0;
        c.scene.enableTorques = 0;
    }
    if (p.enableWriteBuffer) state.recording.prepareWriteBuffer(p.writeBufferName);
    // The scene's switches are pushed before the restart, with or without a replay, and read back
    // after it in case the state changed them.
    state.setRenderForces(c.scene.enableForces);
    state.setRenderTorques(c.scene.enableTorques);
    state.restartAfterRecording();
    followOutputSwitches(c);
}

void stopRecording(PanelContext& c) {
    c.state->finishRecording();
    followOutputSwitches(c);
}

void exitProgram(PanelContext& c) {
    // The servo thread ends first: the recording then has one writer left,
    // and no object it reads is destroyed under it.
    hdStopScheduler();
    // The state is null until the scene assembly connects it, so an exit before that has no
    // recording to finish.
    if (c.state) c.state->finishRecording();
    // exit() first finishes the GL work and closes the windows and the
    // display (graphics/glutDisplay.h), then destroys the scene's objects.
    std::exit(0);
}

}  // namespace panel
