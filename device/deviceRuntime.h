#pragma once
// The one simulated device and its scheduler, shared by the device API
// calls. Never destroyed: the scheduler thread may still be running when the
// process exits, as the program never tears the device down.

#include <memory>

#include "device/scheduler.h"
#include "device/simulatedDevice.h"
#include "device/simulatedDeviceSettings.h"

struct DeviceRuntime {
    Scheduler scheduler;
    std::unique_ptr<SimulatedDevice> device;
    HHD nextHandle = 0;
    // Settings given by the program instead of the settings file.
    bool settingsGiven = false;
    SimulatedDeviceSettings settings;
};

DeviceRuntime& deviceRuntime();
