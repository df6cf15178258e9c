/*
 * Reads the simulated device's settings from an option file and checks them before anyone uses
 * them. Each key is registered with a plain variable to fill and a default taken from a
 * default-constructed settings object. After parsing, the raw values are converted into a second
 * settings object, which is range-checked. The caller's settings are replaced only when every step
 * has succeeded.
 */
#include "device/simulatedDeviceSettings.h"

#include <cstdio>
#include <filesystem>

#include "io/optionFile.h"

namespace {

// The option file writes into these; the settings take them afterwards.
struct RawSettings {
    // Text options are read into fixed-size character buffers, and flags into ints, so neither can
    // go straight into the std::string and bool members of the settings.
    char modelName[kOptionStringSize];
    char driverVersion[kOptionStringSize];
    char trajectoryFile[kOptionStringSize];
    int outputDOF, calibrationStyle, loopTrajectory;
    float fixedPosition[3];
    float maxForce, thermalTimeConstant, ratedForce, ratedTorque;
    int failInitialization, failCalibration, injectErrorAfterTicks, injectedErrorCode;
};

// Registration hands out pointers into r, so r must stay in place until the file has been read.
// The defaults come from d, which keeps the initialisers in SimulatedDeviceSettings their single
// source. A new setting needs a field in RawSettings, a line here and a line in takeRawSettings.
void registerKeys(OptionFile& file, RawSettings& r, const SimulatedDeviceSettings& d) {
    file.registerOptionalOption("modelName", r.modelName, d.modelName.c_str());
    file.registerOptionalOption("driverVersion", r.driverVersion, d.driverVersion.c_str());
    file.registerOptionalOption("outputDOF", &r.outputDOF, d.outputDOF);
    file.registerOptionalOption("calibrationStyle", &r.calibrationStyle, d.calibrationStyle);
    file.registerOptionalOption("trajectoryFile", r.trajectoryFile, d.trajectoryFile.c_str());
    file.registerOptionalOption("loopTrajectory", &r.loopTrajectory, int(d.loopTrajectory));
    file.registerOptionalOption("fixedPositionX", &r.fixedPosition[0], d.fixedPosition[0]);
    file.registerOptionalOption("fixedPositionY", &r.fixedPosition[1], d.fixedPosition[1]);
    file.registerOptionalOption("fixedPositionZ", &r.fixedPosition[2], d.fixedPosition[2]);
    file.registerOptionalOption("maxForce", &r.maxForce, d.maxForce);
    file.registerOptionalOption("thermalTimeConstant", &r.thermalTimeConstant, d.thermalTimeConstant);
    file.registerOptionalOption("ratedForce", &r.ratedForce, d.ratedForce);
    file.registerOptionalOption("ratedTorque", &r.ratedTorque, d.ratedTorque);
    file.registerOptionalOption("failInitialization", &r.failInitialization, int(d.failInitialization));
    file.registerOptionalOption("failCalibration", &r.failCalibration, int(d.failCalibration));
    file.registerOptionalOption("injectErrorAfterTicks", &r.injectErrorAfterTicks,
                                int(d.injectErrorAfterTicks));
    file.registerOptionalOption("injectedErrorCode", &r.injectedErrorCode, int(d.injectedErrorCode));
}

void takeRawSettings(const RawSettings& r, SimulatedDeviceSettings& s) {
    s.modelName = r.modelName;
    s.driverVersion = r.driverVersion;
    s.trajectoryFile = r.trajectoryFile;
    s.outputDOF = r.outputDOF;
    s.calibrationStyle = r.calibrationStyle;
    // Any nonzero number switches a flag on, so 2 counts as true just like 1.
    s.loopTrajectory = r.loopTrajectory != 0;
    for (int i = 0; i < 3; ++i) s.fixedPosition[i] = r.fixedPosition[i];
    s.maxForce = r.maxForce;
    s.thermalTimeConstant = r.thermalTimeConstant;
    s.ratedForce = r.ratedForce;
    s.ratedTorque = r.ratedTorque;
    s.failInitialization = r.failInitialization != 0;
    s.failCalibration = r.failCalibration != 0;
    s.injectErrorAfterTicks = r.injectErrorAfterTicks;
    s.injectedErrorCode = static_cast<HDerror>(r.injectedErrorCode);
}

// The thermal model divides by these, and a device has 3 or 6 outputs.
int checkRanges(const char* path, const SimulatedDeviceSettings& s) {
    if (s.outputDOF != 3 && s.outputDOF != 6) {
        std::printf("Error in %s: outputDOF must be 3 or 6 (it is %d).\n", path, s.outputDOF);
        return 1;
    }
    // Asking for "not all positive" instead of "any at or below zero" also refuses NaN, for which
    // every comparison is false.
    if (!(s.thermalTimeConstant > 0.0f && s.ratedForce > 0.0f && s.ratedTorque > 0.0f && s.maxForce > 0.0f)) {
        std::printf("Error in %s: thermalTimeConstant, ratedForce, ratedTorque and maxForce must be positive.\n",
                    path);
        return 1;
    }
    return 0;
}

}  // namespace

int loadSimulatedDeviceSettings(const char* path, SimulatedDeviceSettings& settings) {
    SimulatedDeviceSettings defaults;
    // A missing file is not an error: the defaults are used as they are and nothing is printed.
    if (!std::filesystem::exists(path)) {
        settings = defaults;
        return 0;
    }
    RawSettings raw;
    OptionFile file;
    registerKeys(file, raw, defaults);
    // The keys have to be registered before this call, and raw may be converted only after it has
    // succeeded.
    if (file.readOptionFile(path) != 0) return 1;
    // Conversion and checking work on a separate object, so after a parse error or a bad value,
    // such as outputDOF 4, the caller's settings are still what they were.
    SimulatedDeviceSettings loaded;
    takeRawSettings(raw, loaded);
    if (checkRanges(path, loaded) != 0) return 1;
    settings = loaded;
    return 0;
}
