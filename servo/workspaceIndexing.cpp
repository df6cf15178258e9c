/*
 * Keeps a position and a rotation offset from tick to tick and combines them with the raw device
 * pose into the effective pose. Release, the rotation switch and a camera turn each rewrite the
 * offsets so that, with the current R and p, they give the wanted pose. The offsets are applied
 * last because these corrections need the raw position.
 */
#include "servo/workspaceIndexing.h"

#include <algorithm>

#include "device/deviceMap.h"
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

// Pressed at x = 2 with offset 0 and released at 5, the offset becomes -3, so the effective x is 2
// again. For rotation, R · (Rᵀ · pressRotation · offset) gives back pressRotation · offset.
void release(WorkspaceIndexing& ix, bool rotationalDOFs, const float R[9], const float p[3]) {
    for (int a = 0; a < 3; ++a) ix.indexOffsetPosition[a] -= p[a] - ix.pressPosition[a];
    ix.indexLatch.store(false, kRelaxed);
    if (rotationalDOFs) premultiplyTransposed(R, ix.pressRotation, ix.indexOffsetRotation);
}

// Keeps the effective rotation continuous across the switch.
void applyRotationalSwitch(WorkspaceIndexing& ix, bool rotationalDOFs, const float R[9]) {
    if (rotationalDOFs == ix.rotationalDOFsInUse) return;
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // With rotations off the offset alone is the effective rotation, so switching on takes R out
    // of it and switching off folds R in.
    if (rotationalDOFs)
        premultiplyTransposed(R, identity, ix.indexOffsetRotation);
    else
        premultiply(R, ix.indexOffsetRotation);
    ix.rotationalDOFsInUse = rotationalDOFs;
}

// Rotates the effective pose by A = M_new^T M_old about the device origin.
void applyCameraTurn(WorkspaceIndexing& ix, const DeviceMapFrame& map, const float R[9], const float p[3]) {
    if (map.longitude == ix.appliedLongitude) return;
    double oldMap[4], turn[9];
    deviceMapEntries(ix.appliedLongitude, oldMap);
    cameraTurnRotation(map.m, oldMap, turn);
    ix.appliedLongitude = map.longitude;
    float A[9];
    for (int k = 0; k < 9; ++k) A[k] = static_cast<float>(turn[k]);
    float AR[9];
    multiply3x3(A, R, AR);
    // R times the new offset gives A · R · old offset; with rotations off the caller passes the
    // identity as R.
    premultiplyTransposed(R, AR, ix.indexOffsetRotation);
    float shifted[3], rotated[3];
    for (int a = 0; a < 3; ++a) shifted[a] = ix.indexOffsetPosition[a] + p[a];
    multiplyVector3(A, shifted, rotated);
    for (int a = 0; a < 3; ++a) ix.indexOffsetPosition[a] = rotated[a] - p[a];
}

}  // namespace

void holdIndexing(WorkspaceIndexing& ix, const float R[9], const float p[3]) {
    // Later held ticks must not overwrite the press pose, which release measures from.
    if (ix.indexLatch.load(kRelaxed)) return;
    std::copy(p, p + 3, ix.pressPosition);
    std::copy(R, R + 9, ix.pressRotation);
    ix.indexLatch.store(true, kRelaxed);
}

void trackWithIndexing(WorkspaceIndexing& ix, bool rotationalDOFs, const DeviceMapFrame& map, float R[9],
                       float p[3]) {
    if (ix.indexLatch.load(kRelaxed)) release(ix, rotationalDOFs, R, p);
    applyRotationalSwitch(ix, rotationalDOFs, R);
    // Only after the switch, which needs the handle's real rotation.
    if (!rotationalDOFs) setIdentity3x3(R);
    applyCameraTurn(ix, map, R, p);
    for (int a = 0; a < 3; ++a) p[a] += ix.indexOffsetPosition[a];
    float effective[9];
    multiply3x3(R, ix.indexOffsetRotation, effective);
    std::copy(effective, effective + 9, R);
}
