#pragma once
// Bringing the haptic device up at start-up: initialisation by name, the
// model and driver checks, calibration and force output.

#include "device/hdApi.h"

struct InitializedDevice {
    HHD handle;
    int outputDOF;  // 3 or 6
};

// Ends the program through the device error pattern when the device cannot
// be initialised or calibrated; warns and goes on for an unexpected model or
// an old driver.
InitializedDevice initDevice(const char* deviceName, bool stopForEnter);

// Calibrates as the device's calibration style asks; with `waitForEnter`, a
// manual calibration first asks the user to place the device and press
// ENTER. A failed manual calibration ends the program with status 1.
void calibrateDevice(bool waitForEnter);
