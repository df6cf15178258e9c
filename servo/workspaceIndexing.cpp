#include "servo/workspaceIndexing.h"

#include <algorithm>

#include "servo/poses.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// offset = A · offset, in place.
void premultiply(const float A[9], float offset[9]) {
    float result[9];
    multiply3x3(A, offset, result);
    std::copy(result, result + 9, offset);
}

// offset = Rᵀ · M · offset.
void premultiplyTransposed(const float R[9], const float M[9], float offset[9]) {
    float RtM[9];
    multiplyTransposed3x3(R, M, RtM);
    premultiply(RtM, offset);
}

void release(WorkspaceIndexing& ix, bool rotationalDOFs, const float R[9], const float p[3]) {
    for (int a = 0; a < 3; ++a) ix.indexOffsetPosition[a] -= p[a] - ix.pressPosition[a];
    ix.indexLatch.store(false, kRelaxed);
    if (rotationalDOFs) premultiplyTransposed(R, ix.pressRotation, ix.indexOffsetRotation);
}

void applyRotationalSwitches(WorkspaceIndexing& ix, const float R[9]) {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (ix.rotationalDOFsSwitchedOn.exchange(0, kRelaxed) != 0)
        premultiplyTransposed(R, identity, ix.indexOffsetRotation);
    if (ix.rotationalDOFsSwitchedOff.exchange(0, kRelaxed) != 0) premultiply(R, ix.indexOffsetRotation);
}

// Rotates the effective pose by A about the device origin.
void applyPendingRotation(WorkspaceIndexing& ix, const float R[9], const float p[3]) {
    if (ix.rotatePending.load(std::memory_order_acquire) == 0) return;
    float A[9];
    for (int k = 0; k < 9; ++k) A[k] = ix.pendingRotation[k].load(kRelaxed);
    ix.rotatePending.store(0, kRelaxed);
    float AR[9];
    multiply3x3(A, R, AR);
    premultiplyTransposed(R, AR, ix.indexOffsetRotation);
    float shifted[3], rotated[3];
    for (int a = 0; a < 3; ++a) shifted[a] = ix.indexOffsetPosition[a] + p[a];
    multiplyVector3(A, shifted, rotated);
    for (int a = 0; a < 3; ++a) ix.indexOffsetPosition[a] = rotated[a] - p[a];
}

}  // namespace

void holdIndexing(WorkspaceIndexing& ix, const float R[9], const float p[3]) {
    if (ix.indexLatch.load(kRelaxed)) return;
    std::copy(p, p + 3, ix.pressPosition);
    std::copy(R, R + 9, ix.pressRotation);
    ix.indexLatch.store(true, kRelaxed);
}

void trackWithIndexing(WorkspaceIndexing& ix, bool rotationalDOFs, float R[9], float p[3]) {
    if (ix.indexLatch.load(kRelaxed)) release(ix, rotationalDOFs, R, p);
    applyRotationalSwitches(ix, R);
    if (!rotationalDOFs) setIdentity3x3(R);
    applyPendingRotation(ix, R, p);
    for (int a = 0; a < 3; ++a) p[a] += ix.indexOffsetPosition[a];
    float effective[9];
    multiply3x3(R, ix.indexOffsetRotation, effective);
    std::copy(effective, effective + 9, R);
}
