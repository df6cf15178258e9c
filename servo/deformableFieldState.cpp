// The shared state's side of the deformable distance field: attaching it,
// switching it and copying its coordinates out.

#include <algorithm>

#include "servo/hapticState.h"

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}

void HapticState::attachDeformableDistanceField(const std::vector<const DistanceFieldDomain*>& domains,
                                                int numModes, ReducedNewmarkSolver* fieldIntegrator,
                                                const float homePosition[3]) {
    deformableField = std::make_unique<DeformableDistanceField>(domains, numModes, fieldIntegrator);
    contactScene.field = &deformableField->firstField();
    contactScene.deformableField = deformableField.get();
    // No voxel map here: the saturation's voxel is the field's own cell, as
    // the scene assembly derives it; 0 would leave the coupling no room.
    const FastDistanceField& f = *contactScene.field;
    for (int a = 0; a < 3; ++a) contactScene.voxelSize[a] = (f.boxMax()[a] - f.boxMin()[a]) / f.resolution();
    setInitialPose(homePosition);
}

int HapticState::setDeformableDistanceFieldEnabled(int v, int* useVoxmapControl) {
    std::lock_guard lock(switchesMutex);
    if (deformableField == nullptr) {
        switches.deformableDistanceFieldEnabled.store(0, kRelaxed);
        return 0;
    }
    switches.deformableDistanceFieldEnabled.store(v, kRelaxed);
    if (v == 0) deformableField->model.requestReset();
    if (v != 0) {
        contactSettings.useVoxmap.store(0, kRelaxed);
        if (useVoxmapControl != nullptr) *useVoxmapControl = 0;
    }
    return v;
}

void HapticState::copyDeformableFieldCoordinates(double* q2) {
    if (deformableField == nullptr) return;
    std::lock_guard lock(modalMutex);
    std::copy(deformableField->model.q.begin(), deformableField->model.q.end(), q2);
}
