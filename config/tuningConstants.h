#pragma once
// The tuning constants of the haptic loop and its scene, with their units,
// in one place. What a scene may change is a scene key (sceneKeys.cpp);
// these are fixed by the device and by the model.

namespace tuning {

// The device: a force of this size or more is over the limit; the servo
// stops (safety switch on) or scales it down to the clamped force.
inline constexpr double kMaxDeviceForceN = 8.5;
inline constexpr double kClampedDeviceForceN = 8.49;
// The factor of the torque's x and y components on the device.
inline constexpr float kTorqueAxisFactor = 3.029f;

// The servo loop: its default rate and time step.
inline constexpr double kDefaultServoRateHz = 1000.0;
inline constexpr double kServoTimestepS = 1.0 / kDefaultServoRateHz;

// The reduced model's implicit Newmark integrator, as the scene assembly
// builds it: one Newton iteration, its convergence threshold, and the
// average-acceleration parameters.
inline constexpr int kNewmarkIterations = 1;
inline constexpr double kNewmarkEpsilon = 1e-6;
inline constexpr double kNewmarkBeta = 0.25;
inline constexpr double kNewmarkGamma = 0.5;
// The fused force model is the faster one from r = 10, the fewest modes the
// benchmarks measure (r = 20: half the plain model's step).
inline constexpr int kFusedForceModelFromModes = 10;
// The gradient force model, for an energy's gradient, is the faster one
// from about r = 28 (r = 30: 12.0 against 12.5 us; r = 20: 5.5 against
// 5.2 us, its rows of 32 floats a third empty).
inline constexpr int kGradientForceModelFromModes = 28;

// The camera: its turn (rad) per unit of its turn operations, and the
// clipping distances as multiples of its radius.
inline constexpr double kCameraTurnSpeedRad = 0.05;
inline constexpr double kNearClipPerRadius = 0.01;
inline constexpr double kFarClipPerRadius = 100.0;

// A distance field's cell spacings may differ by this relative amount
// before its box counts as non-cubic.
inline constexpr double kCubicCellTolerance = 1e-6;

}  // namespace tuning
