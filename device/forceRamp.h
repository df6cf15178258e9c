#pragma once
// The smooth ramp of the device output while the motors are too hot: the
// main thread raises `overTemperature` (motorTemperatureCheck.h), and every
// servo tick moves `forceRampFactor` down by the cooldown factor while it is
// raised, and back up towards 1 by the coolup factor when it is not.

#include <atomic>

// Per-tick factors at 1 ms ticks: one second of ramping multiplies the
// output by 0.7 going down, and divides it by 0.4 going up.
inline constexpr double kCooldownBase = 1.4285714528998554;
inline constexpr double kCoolupBase = 2.4999999627470975;
inline constexpr double kRampExponent = -0.001;

struct ForceRamp {
    std::atomic<int> overTemperature{0};
    std::atomic<float> forceRampFactor{1.0f};
    float cooldownFactor;
    float coolupFactor;

    // Computes both factors and checks them.
    ForceRamp();

    // Servo tick, after the output was sent: the new factor applies from the
    // next tick.
    void step();
};

// Each factor must lie in (0, 1]: otherwise prints which one is wrong and
// exits with status 1.
void checkRampFactorsOrExit(float cooldownFactor, float coolupFactor);
