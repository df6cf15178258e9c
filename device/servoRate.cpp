/*
 * Changes the servo rate and keeps the time step and per-tick motion limits in line with it. The
 * scheduler is stopped first, so no servo tick runs while the rate, the integrators and the limits
 * are being replaced one by one. It restarts only once they all agree.
 */
#include "device/servoRate.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "config/tuningConstants.h"
#include "device/deviceErrors.h"
#include "device/hdApi.h"
#include "device/schedulerControl.h"

namespace {

// Whole Hz; a value beyond the int range becomes the nearest int, which the
// device then refuses, instead of an undefined conversion.
int truncatedRate(double hz) {
    // The negated comparison also catches NaN, which compares false with everything and becomes
    // the smallest int.
    if (!(hz > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (hz >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(hz);
}

}  // namespace

void StepLimits::applyTimestep(double dt) {
    maxStepDisplacement.store(static_cast<float>(maxLinearVelocity.load(std::memory_order_relaxed) * dt),
                              std::memory_order_relaxed);
    float angle = static_cast<float>(maxAngularVelocity.load(std::memory_order_relaxed) * dt);
    maxStepAngle.store(angle, std::memory_order_relaxed);
    // Half-angle terms, as a unit quaternion for a turn of maxStepAngle holds them. At 10 rad/s
    // and dt 0.001 the angle is 0.01, so these are cos and sin of 0.005.
    cosHalfMaxStepAngle.store(std::cos(0.5f * angle), std::memory_order_relaxed);
    sinHalfMaxStepAngle.store(std::sin(0.5f * angle), std::memory_order_relaxed);
}

void changeServoRate(int choice, double alternativeSchedulerRate, ServoRateTargets& targets) {
    std::printf("Stopping scheduler.\n");
    stopScheduler();
    int rate = choice == 0 ? static_cast<int>(tuning::kDefaultServoRateHz) : truncatedRate(alternativeSchedulerRate);
    std::printf("Changing scheduler rate to %d Hz.\n", rate);
    hdSetSchedulerRate(static_cast<HDulong>(rate));
    exitOnDeviceError("Unable to change the servo loop rate.");

    std::printf("Setting the new simulation timestep.\n");
    // A refused rate has already ended the program above. 500 Hz gives a dt of 0.002 s.
    double dt = 1.0 / rate;
    if (targets.setIntegratorTimesteps) targets.setIntegratorTimesteps(dt);
    targets.rate.timestep.store(dt, std::memory_order_relaxed);
    targets.rate.schedulerRate.store(1.0 / dt, std::memory_order_relaxed);
    targets.limits.applyTimestep(dt);

    std::printf("Restarting scheduler.\n");
    startScheduler();
}
