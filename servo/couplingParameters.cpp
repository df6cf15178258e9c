/*
 * Turns configured or default stiffnesses and velocity limits into the values stored for the
 * coupling and the step limits. Both entry points store the coupling stiffness before setTorque,
 * which reads it back, and derive the saturation distance last from the force limit.
 */
#include "servo/couplingParameters.h"

#include "config/tuningConstants.h"
#include "device/servoRate.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr double kDegreesPerHalfRadian = 114.59155583736408;  // 360 / pi
constexpr double kDegreesPerRadian = 57.29577791868205;        // 180 / pi
constexpr double kRadiansPerDegree = 3.1415927 / 180.0;

// Torque spring and output scale: `torqueNumerator` is 2 x the rendered
// torque stiffness.
void setTorque(CouplingParameters& c, double s, double forceToTorqueFactor, double torqueNumerator) {
    const double kRot = c.couplingStiffness.load(kRelaxed) * s * forceToTorqueFactor * kDegreesPerHalfRadian;
    c.couplingTorqueStiffness.store(static_cast<float>(kRot), kRelaxed);
    // The degree factors cancel to half of torqueNumerator over couplingStiffness * s *
    // forceToTorqueFactor, which is why callers pass twice the rendered stiffness.
    c.torqueOutputScale.store(static_cast<float>(torqueNumerator / kRot * kDegreesPerRadian), kRelaxed);
}

void setVelocities(StepLimits& limits, double s, double maxVelocity, double maxAngularVelocityRad, double dt) {
    limits.maxLinearVelocity.store(static_cast<float>(maxVelocity * s), kRelaxed);
    limits.maxAngularVelocity.store(static_cast<float>(maxAngularVelocityRad), kRelaxed);
    limits.applyTimestep(dt);
}

}  // namespace

void deriveCouplingParameters(const CouplingInputs& in, double s, float u, double dt, float voxelSize,
                              CouplingParameters& c, StepLimits& limits) {
    const float kVc = static_cast<float>(in.kVC / u / s);
    const float kEnv = static_cast<float>(in.kWall / u / s);
    c.couplingStiffness.store(kVc, kRelaxed);
    c.environmentStiffness.store(kEnv, kRelaxed);
    setTorque(c, s, in.forceToTorqueFactor, 2.0 * in.renderedTorqueStiffness);
    setVelocities(limits, s, in.maxVelocity, in.maxAngularVelocity * kRadiansPerDegree, dt);
    // The force that environmentStiffness gives at a depth of maxVoxelPenetrationDepth voxels.
    const float maxForce = voxelSize * kEnv * in.maxVoxelPenetrationDepth;
    c.maxCouplingForce.store(maxForce, kRelaxed);
    // At this distance the linear spring reaches half of maxForce. With kWall equal to kVC, a
    // voxel size of 0.01 and a depth of 10 voxels, it is 0.1 / 2 = 0.05.
    c.couplingSaturationDistance.store(maxForce / (2.0f * kVc), kRelaxed);
}

void defaultCouplingParameters(double s, float u, double dt, CouplingParameters& c, StepLimits& limits) {
    const float k = static_cast<float>(0.4 / u / s);
    c.couplingStiffness.store(k, kRelaxed);
    c.environmentStiffness.store(k, kRelaxed);
    setTorque(c, s, 1.0, 13.333333);
    // The angular limit is already in radians, about 240 degrees, so it skips the conversion that
    // the configured value needs.
    setVelocities(limits, s, 20.0, 4.1887903, dt);
    const float maxForce = static_cast<float>(tuning::kMaxDeviceForceN) / u;
    c.maxCouplingForce.store(maxForce, kRelaxed);
    c.couplingSaturationDistance.store(maxForce / (2.0f * k), kRelaxed);
}
