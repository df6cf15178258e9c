#pragma once
// What the simulated device reports and how it behaves, read from
// configFiles/simulatedDevice.txt (every key optional).

#include "config/tuningConstants.h"
#include <string>

#include "device/hdApi.h"

struct SimulatedDeviceSettings {
    std::string modelName = "PHANTOM Device";
    std::string driverVersion = "4.2";
    int outputDOF = 6;  // 3 or 6
    int calibrationStyle = HD_CALIBRATION_ENCODER_RESET;

    // Pose source: the trajectory when a file is given, else the pose fed
    // by the graphics window, which starts at the fixed position.
    std::string trajectoryFile = "__none";
    bool loopTrajectory = false;
    float fixedPosition[3] = {0.0f, 0.0f, 0.0f};  // mm

    float maxForce = static_cast<float>(tuning::kMaxDeviceForceN);  // N, the limit of force clamping

    // Motor heating: each motor's normalised temperature relaxes towards the
    // square of its load ratio (commanded / rated) with this time constant.
    float thermalTimeConstant = 20.0f;  // s
    float ratedForce = 3.0f;            // N, per force axis
    float ratedTorque = 200.0f;         // mNm, per torque axis

    // Failures injected for tests.
    bool failInitialization = false;
    bool failCalibration = false;
    long injectErrorAfterTicks = -1;  // -1: never
    HDerror injectedErrorCode = HD_SCHEDULER_OVERRUN;
};

constexpr const char* kSimulatedDeviceSettingsPath = "configFiles/simulatedDevice.txt";

// Reads the settings file; a missing file gives the defaults. Returns 0, or 1
// (after printing why) when the file cannot be parsed or holds a value out
// of range.
int loadSimulatedDeviceSettings(const char* path, SimulatedDeviceSettings& settings);
