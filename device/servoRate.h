#pragma once
// The servo rate and what follows it: the time step and the per-tick limits
// of the simulated object's motion. The main thread writes them while the
// scheduler is stopped; the servo tick reads them.

#include <atomic>
#include <functional>

struct ServoRate {
    std::atomic<double> timestep{0.001};       // s
    std::atomic<double> schedulerRate{1000.0};  // Hz
};

struct StepLimits {
    std::atomic<float> maxLinearVelocity{0.0f};   // scene units / s
    std::atomic<float> maxStepDisplacement{0.0f};  // per tick
    std::atomic<float> maxAngularVelocity{0.0f};  // rad / s
    std::atomic<float> maxStepAngle{0.0f};         // rad per tick
    std::atomic<float> cosHalfMaxStepAngle{1.0f};
    std::atomic<float> sinHalfMaxStepAngle{0.0f};

    // Recomputes the per-tick limits from the velocities for time step dt.
    void applyTimestep(double dt);
};

// What a rate change updates. The integrators (the reduced model's, and the
// deformable distance field's when there is one) are reached through
// `setIntegratorTimesteps`, which may be empty.
struct ServoRateTargets {
    ServoRate& rate;
    StepLimits& limits;
    std::function<void(double dt)> setIntegratorTimesteps;
};

// Choice 0 is 1000 Hz, choice 1 the alternative rate (truncated to whole
// Hz). Stops the scheduler, sets the rate and the time step that goes with
// it, and restarts the scheduler. An error of the device ends the program.
void changeServoRate(int choice, double alternativeSchedulerRate, ServoRateTargets& targets);
