/*
 * Advances the object by one coupling step and then evaluates the spring between object and
 * device. Both functions work on state.poses: moveObject writes the object pose that
 * couplingWrench reads, so the move comes first.
 */
#include "servo/objectMotion.h"

#include <cmath>
#include <mutex>

#include "servo/hapticState.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

Quaternion normalized(const Quaternion& q) {
    // The quaternion must not be zero, or this divides by zero.
    const float n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return {q.w / n, q.x / n, q.y / n, q.z / n};
}

}  // namespace

void moveObject(HapticState& state, const float x[6], bool rotational, const Quaternion& qDevice) {
    Poses& poses = state.poses;
    Quaternion q = qDevice;
    if (rotational) {
        const Quaternion& old = poses.objectQuaternion;
        // First-order update q + 0.5 (0, w) q, with w in scene axes. It lengthens q, by a factor
        // of about 1.005 for a 0.2 rad step, hence the normalisation.
        const Quaternion delta = Quaternion{0.0f, x[3], x[4], x[5]} * old;
        q = normalized({old.w + 0.5f * delta.w, old.x + 0.5f * delta.x, old.y + 0.5f * delta.y,
                        old.z + 0.5f * delta.z});
    }
    std::lock_guard lock(state.objectPoseMutex);
    poses.objectQuaternion = q;
    for (int a = 0; a < 3; ++a) poses.objectPosition[a] += x[a];
    matrixFromQuaternion(q, poses.objectRotation);
    // The exchange consumes the request, so a snap happens once and overrides the step just
    // applied.
    if (state.switches.snapObjectToDevice.exchange(0, kRelaxed) != 0) {
        for (int a = 0; a < 3; ++a) poses.objectPosition[a] = poses.devicePosition[a];
        poses.objectQuaternion = qDevice;
        matrixFromQuaternion(qDevice, poses.objectRotation);
    }
}

void couplingWrench(const HapticState& state, bool rotational, const Quaternion& qDevice, float force[3],
                    float torque[3]) {
    const Poses& poses = state.poses;
    const float kVc = state.coupling.couplingStiffness.load(kRelaxed);
    for (int a = 0; a < 3; ++a) {
        force[a] = kVc * (poses.objectPosition[a] - poses.devicePosition[a]);
        torque[a] = 0.0f;
    }
    if (!rotational) return;
    Quaternion e = normalized(poses.objectQuaternion * conj(qDevice));
    // q and -q are the same rotation; the sign picks the shorter way round. With e.w = -0.8 and
    // e.x = 0.6 the torque is -0.6 kRot.
    const float sign = e.w < 0.0f ? -1.0f : 1.0f;
    const float kRot = state.coupling.couplingTorqueStiffness.load(kRelaxed);
    torque[0] = kRot * sign * e.x;
    torque[1] = kRot * sign * e.y;
    torque[2] = kRot * sign * e.z;
}
