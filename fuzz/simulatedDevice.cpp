// The simulated device's settings file: loaded settings satisfy the ranges
// the device relies on (3 or 6 outputs, positive finite limits and
// constants, a finite fixed position), or the file is refused with a
// message and the settings are left as they were.

#include <cmath>

#include "device/simulatedDeviceSettings.h"
#include "support/fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size, "simulatedDevice.txt");
    SimulatedDeviceSettings settings;
    settings.maxForce = 1.25f;
    fuzz::startOutputCapture();
    if (loadSimulatedDeviceSettings(path.c_str(), settings) != 0) {
        fuzz::require(fuzz::capturedOutputBytes() > 0, "refused device settings printed no reason");
        fuzz::require(settings.maxForce == 1.25f, "refused device settings changed the settings");
        return 0;
    }
    fuzz::require(settings.outputDOF == 3 || settings.outputDOF == 6, "device settings with a bad outputDOF");
    for (float v : {settings.maxForce, settings.thermalTimeConstant, settings.ratedForce, settings.ratedTorque})
        fuzz::require(std::isfinite(v) && v > 0.0f, "device settings with a non-positive or non-finite constant");
    for (float p : settings.fixedPosition)
        fuzz::require(std::isfinite(p), "device settings with a non-finite fixed position");
    return 0;
}
