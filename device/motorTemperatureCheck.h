#pragma once
// The main thread's watch over the motor temperatures: hysteresis per motor
// between 0.65 and 0.85 (normalised), and the flags that start and stop the
// force ramp-down.

#include "device/forceRamp.h"

inline constexpr int kNumMotors = 6;

struct MotorTemperatureMonitor {
    int overTemperatureCounters[kNumMotors] = {};
    // Tells the display to show the over-temperature message.
    bool showOverTemperatureMessage = false;
};

// One check with the given normalised temperatures, for motors
// 0 .. numMotors - 1: a motor above 0.85 counts up, below 0.65 its count
// is cleared; two checks in a row above the limit raise the flags (with a
// message for each such motor), none clears them.
void checkMotorTemperatures(const float temperatures[kNumMotors], int numMotors, MotorTemperatureMonitor& monitor,
                            ForceRamp& ramp);

// Reads the temperatures from the device and checks them. The temperatures
// read are returned in `temperatures`, for the display. A failed read prints
// the device error report and changes nothing.
void readAndCheckMotorTemperatures(int numMotors, MotorTemperatureMonitor& monitor, ForceRamp& ramp,
                                   float temperatures[kNumMotors]);
