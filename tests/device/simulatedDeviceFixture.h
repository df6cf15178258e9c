#pragma once
// A fresh simulated device for each test, with settings the test chooses;
// released afterwards so no scheduler thread outlives the test.

#include <gtest/gtest.h>

#include "device/hdApi.h"
#include "device/simulatedDeviceControl.h"

class SimulatedDeviceTest : public testing::Test {
protected:
    void TearDown() override {
        releaseSimulatedDevice();
        useSimulatedDeviceSettingsFile();
        while (hdGetError().errorCode != HD_SUCCESS) {
        }
    }

    // Initialises the device with `settings` (no output is printed).
    HHD initWith(const SimulatedDeviceSettings& settings) {
        useSimulatedDeviceSettings(settings);
        return hdInitDevice("Default PHANTOM");
    }
};
