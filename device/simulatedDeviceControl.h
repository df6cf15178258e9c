#pragma once
// Control of the simulated device beyond the device API: the settings its
// next initialisation uses, the pose fed from the graphics window, and what
// it applied (for tests and tools).

#include "device/simulatedDeviceSettings.h"

// The next hdInitDevice uses these settings instead of reading the file.
void useSimulatedDeviceSettings(const SimulatedDeviceSettings& settings);
// The next hdInitDevice reads configFiles/simulatedDevice.txt again.
void useSimulatedDeviceSettingsFile();

// Any thread. The pose (column-major 4x4, mm) and buttons the device reports
// while it plays no trajectory. Ignored without a device.
void feedSimulatedDevicePose(const float transform[16], int buttons);

// The force (N) and torque (mNm) applied by the last frame; false without a
// device.
bool simulatedDeviceAppliedOutput(float force[3], float torque[3]);

// Whether the scheduler thread got real-time priority when it last started.
bool schedulerHasRealTimePriority();

// Stops the scheduler, unschedules every callback, releases the device and
// sets the rate back to 1000 Hz, so the next hdInitDevice starts afresh.
void releaseSimulatedDevice();
