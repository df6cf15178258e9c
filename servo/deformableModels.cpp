#include "servo/deformableModels.h"

#include <algorithm>

#include "servo/hapticState.h"

void updateDeformableDistanceField(HapticState& s) {
    DeformableDistanceField* field = s.deformableField.get();
    if (field == nullptr) return;
    field->update(s.switches.deformableDistanceFieldEnabled.load(std::memory_order_relaxed) != 0, s.servoMutex);
    std::fill_n(field->model.forceAccumulator.get(), field->model.paddedLength, 0.0f);
}

void stepDeformableModels(HapticState& s, float k) {
    if (s.integrator != nullptr) stepDeformableModel(s.reduced, *s.integrator, s.deformable, k, s.modalMutex);
    DeformableDistanceField* field = s.deformableField.get();
    if (field == nullptr || field->integrator == nullptr) return;
    stepReducedModel(field->model, *field->integrator, field->compliance.load(std::memory_order_relaxed),
                     field->enabled(), k, s.modalMutex, "deformable distance field, ");
}
