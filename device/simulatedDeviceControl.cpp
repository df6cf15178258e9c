/*
 * Gives tests, tools and the graphics window access to the one shared device runtime. Settings
 * stored here wait for the next initialisation, while pose and output calls go straight to the
 * current device if there is one. Releasing undoes the setup in a fixed order.
 */
#include "device/simulatedDeviceControl.h"

#include "device/deviceRuntime.h"

DeviceRuntime& deviceRuntime() {
    // Created on first use and never deleted, so no destructor runs at program exit.
    static DeviceRuntime* runtime = new DeviceRuntime;
    return *runtime;
}

void useSimulatedDeviceSettings(const SimulatedDeviceSettings& settings) {
    deviceRuntime().settings = settings;
    deviceRuntime().settingsGiven = true;
}

void useSimulatedDeviceSettingsFile() { deviceRuntime().settingsGiven = false; }

void feedSimulatedDevicePose(const float transform[16], int buttons) {
    if (deviceRuntime().device) deviceRuntime().device->poseInput().write(transform, buttons);
}

bool simulatedDeviceAppliedOutput(float force[3], float torque[3]) {
    if (!deviceRuntime().device) return false;
    deviceRuntime().device->appliedOutput(force, torque);
    return true;
}

bool schedulerHasRealTimePriority() { return deviceRuntime().scheduler.hasRealTimePriority(); }

void releaseSimulatedDevice() {
    DeviceRuntime& runtime = deviceRuntime();
    // Must come first: unscheduleAll and setClient are allowed only while stopped. The device goes
    // last, once the scheduler no longer points to it.
    runtime.scheduler.stop();
    runtime.scheduler.unscheduleAll();
    runtime.scheduler.setClient(nullptr);
    runtime.scheduler.setRate(Scheduler::kDefaultRate);
    runtime.device.reset();
}
