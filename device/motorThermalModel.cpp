/*
 * Estimates motor temperatures from the commanded load, one step per servo tick, and hands them to
 * other threads through atomics.
 */
#include "device/motorThermalModel.h"

#include <algorithm>
#include <cmath>

MotorThermalModel::MotorThermalModel(float timeConstant, float ratedForce, float ratedTorque, int outputDOF)
    : timeConstant_(timeConstant), ratedForce_(ratedForce), ratedTorque_(ratedTorque),
      numMotors_(outputDOF == 6 ? 6 : 3) {
    for (std::atomic<float>& t : temperature_) t.store(0.0f, std::memory_order_relaxed);
}

void MotorThermalModel::relax(int motor, float loadRatio, float blend) {
    float t = temperature_[motor].load(std::memory_order_relaxed);
    // Moves the fraction blend of the way to the squared load: from 0 at twice the rated load, a
    // blend of 0.1 gives 0.4. The clamp then stops an overload at 1.
    t += (loadRatio * loadRatio - t) * blend;
    temperature_[motor].store(std::clamp(t, 0.0f, 1.0f), std::memory_order_relaxed);
}

void MotorThermalModel::step(const float force[3], const float torque[3], double dt) {
    // Exact for a load held over dt, so the rate does not change the curve.
    float blend = static_cast<float>(1.0 - std::exp(-dt / timeConstant_));
    for (int axis = 0; axis < 3; ++axis) relax(axis, force[axis] / ratedForce_, blend);
    // With three motors the condition fails at once, so temperatures 3 to 5 stay 0.
    for (int axis = 0; axis + 3 < numMotors_; ++axis) relax(axis + 3, torque[axis] / ratedTorque_, blend);
}

void MotorThermalModel::temperatures(float out[6]) const {
    for (int m = 0; m < 6; ++m) out[m] = temperature_[m].load(std::memory_order_relaxed);
}
