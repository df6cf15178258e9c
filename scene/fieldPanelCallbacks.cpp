/*
 * Carries edits of the field's panel values to the running simulation. A handler first limits the
 * value in the loaded configuration, where the panel's edit lives, then passes it to the haptic
 * state or the field's integrator. The on/off switch also has to reconcile the voxel map setting.
 */
#include "scene/fieldPanelCallbacks.h"

#include "config/sceneConfiguration.h"
#include "reduced/reducedNewmarkSolver.h"
#include "scene/deformableFieldScene.h"
#include "servo/hapticState.h"

namespace panel {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

}  // namespace

void fieldEnable(PanelContext& c) {
    if (c.deformableField == nullptr) return;
    HapticState& state = *c.state;
    // The state's answer replaces the requested value, so the switch shows what took effect.
    c.scene.enableDeformableDistanceField =
        state.setDeformableDistanceFieldEnabled(c.scene.enableDeformableDistanceField, &c.panel.useVoxmap);
    // Stored after the switch call, which receives the address of useVoxmap and may change it.
    // Without a voxel map the setting is forced to 0.
    state.contactSettings.useVoxmap.store(state.hasVoxmap() ? c.panel.useVoxmap : 0, kRelaxed);
}

void fieldCompliance(PanelContext& c) {
    if (c.deformableField == nullptr) return;
    float& v = c.deformableField->config.deformableObjectCompliance;
    keepInSceneKeyRange("deformableObjectCompliance", v);
    if (c.state->deformableField) c.state->deformableField->compliance.store(v, kRelaxed);
}

void fieldLowestFrequency(PanelContext& c) {
    if (c.deformableField == nullptr) return;
    float& v = c.deformableField->config.baseFrequency;
    keepInSceneKeyRange("baseFrequency", v);
    const double f = v;
    // Stiffness grows with the square of frequency: a value of 3 scales the internal forces by 9.
    c.deformableField->model.integrator->setInternalForceScaling(f * f);
}

void fieldMassDamping(PanelContext& c) {
    if (c.deformableField == nullptr) return;
    float& v = c.deformableField->config.dampingMassCoef;
    keepInSceneKeyRange("dampingMassCoef", v);
    c.deformableField->model.integrator->setDampingMassCoef(v);
}

void fieldStiffnessDamping(PanelContext& c) {
    if (c.deformableField == nullptr) return;
    float& v = c.deformableField->config.dampingStiffnessCoef;
    keepInSceneKeyRange("dampingStiffnessCoef", v);
    c.deformableField->model.integrator->setDampingStiffnessCoef(v);
}

}  // namespace panel
