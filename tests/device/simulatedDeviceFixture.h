#pragma once
// A fresh simulated device for each test, with settings the test chooses;
// released afterwards so no scheduler thread outlives the test.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

// Polls `condition` for up to a minute (a loaded machine may starve the
// scheduler thread for long); whether it became true.
template <class F>
bool eventually(F condition) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point end = Clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
