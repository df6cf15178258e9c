/*
 * Takes a haptic device from its name to a calibrated state with force output on. initDevice runs
 * the steps in a fixed order: initialisation, model and driver checks that only warn, calibration,
 * then the enabling of output and the query for the degrees of freedom. Most of the device calls
 * report failure on the calling thread's error stack, so a step that must succeed is followed by a
 * look at that stack.
 */
#include "device/deviceSetup.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/deviceErrors.h"

namespace {

constexpr const char* kSupportedModel = "PHANTOM Device";
// "4.2" must pass although it may convert to slightly less than 4.2.
constexpr double kMinimumDriverVersion = 4.1999;

void initializeByName(const char* deviceName) {
    std::printf("Attempting to initialize device: %s\n", deviceName);
    // The returned handle is dropped: failure shows in the error popped next, and success makes
    // the device current for the later calls.
    hdInitDevice(deviceName);
    HDErrorInfo error = hdGetError();
    if (!hdErrorOccurred(error)) return;
    char message[4096];
    std::snprintf(message, sizeof message,
                  "Failed to initialize haptic device \"%s\". Check that this device works properly by running "
                  "Sensable's test applications. Check that \"%s\" (without parentheses) matches the device name "
                  "in the Phantom control panel, and modify file configFiles/phantomName if it does not.",
                  deviceName, deviceName);
    exitWithDeviceError(error, message);
}

void checkModel() {
    const char* model = hdGetString(HD_DEVICE_MODEL_TYPE);
    std::printf("Detected device: %s\n", model);
    if (std::strcmp(model, kSupportedModel) == 0) return;
    std::printf("*** Warning: this demo only supports the following device: PHANTOM Device.\n");
    std::printf("*** It was tested with the 1.5 versions of 3-DOF and 6-DOF PHANTOM devices. It might not work "
                "with other devices.\n");
}

// isdigit is undefined for negative values other than EOF, and a plain char may be negative, hence
// the cast.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The decimal number the text starts with, 0 when it starts with none
// ("5.1.7" is 5.1, "abc" is 0). Hexadecimal, "inf" and "nan" are no decimal
// numbers: a version text "nan" must not pass the check.
double leadingDecimalNumber(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    double sign = *text == '-' ? -1.0 : 1.0;
    // from_chars takes no leading spaces or plus sign, so both are skipped by hand; a minus is
    // skipped too and put back on return.
    if (*text == '+' || *text == '-') ++text;
    double value = 0.0;
    // from_chars would accept "inf" and "nan", so only a digit, or a point followed by one, gets
    // through. "-.5x" loses its sign, parses as 0.5 and returns -0.5. When nothing is parsed,
    // value stays 0, which reads as an old driver.
    if (isDigit(text[0]) || (text[0] == '.' && isDigit(text[1])))
        std::from_chars(text, text + std::strlen(text), value);
    return sign * value;
}

void checkDriverVersion() {
    const char* version = hdGetString(HD_DEVICE_DRIVER_VERSION);
    std::printf("Haptic device driver version is: %s.\n", version);
    if (leadingDecimalNumber(version) < kMinimumDriverVersion)
        std::printf("*** Warning: This demo requires haptic device drivers version 4.2 or higher.\n");
}

// Returns at a line end, or when standard input has nothing more to give.
void waitForEnter() {
    for (int c = std::getchar(); c != EOF && c != '\r' && c != '\n'; c = std::getchar()) {
    }
}

void printCalibrationBox() {
    std::printf("****************************************************************\n");
    std::printf("*  Please position the device into the neutral configuration.  *\n");
    std::printf("*  All three joints 90 degrees.                                *\n");
    std::printf("*  All three links in the same plane.                          *\n");
    std::printf("*  Button on handle oriented up.                               *\n");
    std::printf("*  Then, press ENTER to calibrate the device.                  *\n");
    std::printf("****************************************************************\n");
}

void calibrateManually(bool waitForUser) {
    if (waitForUser) {
        printCalibrationBox();
        // Buffered output could otherwise stay unseen while the program waits for the key.
        std::fflush(stdout);
        waitForEnter();
    }
    std::printf("Calibrating...\n");
    hdUpdateCalibration(HD_CALIBRATION_ENCODER_RESET);
    if (hdCheckCalibration() == HD_CALIBRATION_OK) std::printf("Calibration complete.\n");
    HDErrorInfo error = hdGetError();
    if (hdErrorOccurred(error)) {
        std::fflush(stdout);
        printHdError(stderr, error, "Reset encoders reset failed.");
        std::exit(1);
    }
}

}  // namespace

void calibrateDevice(bool waitForEnter) {
    // Stays 0 if the query fails: no branch below is then taken, and the error waits on the stack
    // for the caller.
    HDint style = 0;
    hdGetIntegerv(HD_CALIBRATION_STYLE, &style);
    bool automatic = (style & HD_CALIBRATION_AUTO) != 0;
    // The style is a set of bits: 6 (inkwell and auto) prints the automatic message, 4 the inkwell
    // one, 3 (auto and encoder reset) the automatic one, and 1 leads to the manual reset.
    if ((style & HD_CALIBRATION_INKWELL) != 0) {
        std::printf(automatic ? "This device supports automatic calibration.\n"
                              : "This device supports inkwell calibration.\n");
    } else if (automatic) {
        std::printf("This device supports automatic calibration.\n");
    } else if ((style & HD_CALIBRATION_ENCODER_RESET) != 0) {
        calibrateManually(waitForEnter);
    }
}

InitializedDevice initDevice(const char* deviceName, bool stopForEnter) {
    initializeByName(deviceName);
    std::printf("Haptic device initialization succeeded.\n");
    checkModel();
    checkDriverVersion();
    calibrateDevice(stopForEnter);
    // Calibration errors are collected here, before force output is switched on.
    exitOnDeviceError("Failed to calibrate haptic device");
    hdEnable(HD_FORCE_OUTPUT);
    hdEnable(HD_MAX_FORCE_CLAMPING);
    InitializedDevice device{hdGetCurrentDevice(), 0};
    hdGetIntegerv(HD_OUTPUT_DOF, &device.outputDOF);
    exitOnDeviceError("Failed to initialize haptic device");
    return device;
}
