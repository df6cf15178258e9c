// Start-up of the device: initialisation messages, the model and driver
// checks, the calibration branches and the fatal failures.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "device/deviceSetup.h"
#include "simulatedDeviceFixture.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {

constexpr const char* kModelWarning = "*** Warning: this demo only supports the following device: PHANTOM Device.\n";
constexpr const char* kTestedWarning =
    "*** It was tested with the 1.5 versions of 3-DOF and 6-DOF PHANTOM devices. It might not work with other "
    "devices.\n";
constexpr const char* kDriverWarning = "*** Warning: This demo requires haptic device drivers version 4.2 or higher.\n";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Standard input for code that waits for the user: `text`, then end of file.
void feedStdin(const TempDir& dir, const std::string& text) {
    // This replaces standard input for the whole process, and it stays replaced after the call.
    // ASSERT_NE returns from the function on failure, which is why the function has to return
    // void.
    ASSERT_NE(std::freopen(dir.write("stdin.txt", text).c_str(), "r", stdin), nullptr);
}

// initDevice as the program calls it, with `input` on standard input.
void initDeviceWithInput(const TempDir& dir, const std::string& input) {
    // The input is replaced inside the function so that, when this is the statement of an
    // EXPECT_EXIT, it happens in the child that reads it.
    feedStdin(dir, input);
    initDevice("Default PHANTOM", false);
}

struct IdentityCase {
    const char* model;
    const char* driverVersion;
    bool modelWarning;
    bool driverWarning;
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DeviceIdentityTest : public SimulatedDeviceTest, public testing::WithParamInterface<IdentityCase> {};

TEST_P(DeviceIdentityTest, WarnsAboutModelAndDriverAndGoesOn) {
    const IdentityCase& c = GetParam();
    SimulatedDeviceSettings settings;
    settings.modelName = c.model;
    settings.driverVersion = c.driverVersion;
    settings.calibrationStyle = HD_CALIBRATION_AUTO;
    // The settings have to be in place before initDevice, which opens the simulated device and
    // reads its model and driver version.
    useSimulatedDeviceSettings(settings);
    InitializedDevice device{};
    std::string out = captureStdout([&] { device = initDevice("Default PHANTOM", false); });

    // Only the start of the output is compared with these lines. The driver line and the warnings
    // are searched for in the whole text, so their order is left open.
    std::string expectedStart = "Attempting to initialize device: Default PHANTOM\n"
                                "Haptic device initialization succeeded.\n"
                                "Detected device: " + std::string(c.model) + "\n";
    EXPECT_EQ(out.substr(0, expectedStart.size()), expectedStart);
    EXPECT_TRUE(contains(out, "Haptic device driver version is: " + std::string(c.driverVersion) + ".\n"));
    // The two model warnings appear together or not at all, and they do not depend on the driver
    // version.
    EXPECT_EQ(contains(out, kModelWarning), c.modelWarning);
    EXPECT_EQ(contains(out, kTestedWarning), c.modelWarning);
    EXPECT_EQ(contains(out, kDriverWarning), c.driverWarning);
    EXPECT_EQ(device.handle, hdGetCurrentDevice());
    EXPECT_EQ(device.outputDOF, 6);
    // Start-up must leave no error unread, since a later hdGetError would report it as its own.
    EXPECT_EQ(hdGetError().errorCode, HD_SUCCESS);
}

// The version is compared as a decimal number, so 4.19 is below 4.2 and warns, although 19 is more
// than 2. Text after the number is ignored: 5.1.7 and 4.25 beta pass. Text that is no plain
// decimal warns, including 0x10, nan and inf, which strtod would read as numbers. A warning never
// stops the start-up here.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceIdentityTest,
                         testing::Values(IdentityCase{"PHANTOM Device", "4.2", false, false},
                                         IdentityCase{"PHANTOM Device", "4.19", false, true},
                                         IdentityCase{"PHANTOM Device", "abc", false, true},
                                         IdentityCase{"PHANTOM Device", "5.1.7", false, false},
                                         IdentityCase{"PHANTOM Device", " 4.25 beta", false, false},
                                         IdentityCase{"PHANTOM Device", "0x10", false, true},
                                         IdentityCase{"PHANTOM Device", "nan", false, true},
                                         IdentityCase{"PHANTOM Device", "inf", false, true},
                                         IdentityCase{"PHANTOM Omni", "4.2", true, false}));

// The number of output degrees of freedom is taken from the device: the cases above, which leave
// the setting alone, get 6.
TEST_F(SimulatedDeviceTest, ReportsThreeOutputDegreesOfFreedom) {
    SimulatedDeviceSettings settings;
    settings.outputDOF = 3;
    useSimulatedDeviceSettings(settings);
    InitializedDevice device{};
    captureStdout([&] { device = initDevice("Default PHANTOM", false); });
    EXPECT_EQ(device.outputDOF, 3);
}

struct CalibrationCase {
    int style;
    const char* expectedOutput;
    // What hdCheckCalibration must report after calibrateDevice has returned.
    HDenum statusAfter;
};

class CalibrationStyleTest : public SimulatedDeviceTest, public testing::WithParamInterface<CalibrationCase> {};

TEST_P(CalibrationStyleTest, PrintsAndCalibratesAsTheStyleAsks) {
    const CalibrationCase& c = GetParam();
    // The styles are bit flags. Only a device offering encoder reset and nothing else takes the
    // manual path, so this compares the whole value and does not test one bit.
    bool manual = c.style == HD_CALIBRATION_ENCODER_RESET;
    SimulatedDeviceSettings settings;
    settings.calibrationStyle = c.style;
    // Any calibration request to a device that needs none would now fail.
    settings.failCalibration = !manual;
    initWith(settings);
    // With false the manual path calibrates at once, without the instructions and the wait for
    // ENTER.
    std::string out = captureStdout([] { calibrateDevice(false); });
    EXPECT_EQ(out, c.expectedOutput);
    EXPECT_EQ(hdCheckCalibration(), c.statusAfter);
    EXPECT_EQ(hdGetError().errorCode, HD_SUCCESS);
}

// Automatic calibration wins over both other styles when a device offers several: all three flags
// together print only the automatic message. With no flag set nothing is printed, and the device
// still reports that its calibration needs an update.
INSTANTIATE_TEST_SUITE_P(
    Styles, CalibrationStyleTest,
    testing::Values(
        CalibrationCase{HD_CALIBRATION_INKWELL | HD_CALIBRATION_AUTO | HD_CALIBRATION_ENCODER_RESET,
                        "This device supports automatic calibration.\n", HD_CALIBRATION_OK},
        CalibrationCase{HD_CALIBRATION_INKWELL, "This device supports inkwell calibration.\n", HD_CALIBRATION_OK},
        CalibrationCase{HD_CALIBRATION_AUTO | HD_CALIBRATION_ENCODER_RESET,
                        "This device supports automatic calibration.\n", HD_CALIBRATION_OK},
        CalibrationCase{HD_CALIBRATION_ENCODER_RESET, "Calibrating...\nCalibration complete.\n", HD_CALIBRATION_OK},
        CalibrationCase{0, "", HD_CALIBRATION_NEEDS_UPDATE}));

TEST_F(SimulatedDeviceTest, ManualCalibrationWaitsForEnter) {
    TempDir dir;
    // A device with default settings asks for manual calibration, as the status check below
    // confirms before anything is calibrated.
    initWith(SimulatedDeviceSettings{});
    // The characters before the line end are ignored, and the text after it shows how far the wait
    // has read.
    feedStdin(dir, "xy\nrest");
    EXPECT_EQ(hdCheckCalibration(), HD_CALIBRATION_NEEDS_MANUAL_INPUT);
    std::string out = captureStdout([] { calibrateDevice(true); });
    std::string box =
        "****************************************************************\n"
        "*  Please position the device into the neutral configuration.  *\n"
        "*  All three joints 90 degrees.                                *\n"
        "*  All three links in the same plane.                          *\n"
        "*  Button on handle oriented up.                               *\n"
        "*  Then, press ENTER to calibrate the device.                  *\n"
        "****************************************************************\n";
    EXPECT_EQ(out, box + "Calibrating...\nCalibration complete.\n");
    // Only the line up to ENTER was read.
    EXPECT_EQ(std::getchar(), 'r');
    EXPECT_EQ(hdCheckCalibration(), HD_CALIBRATION_OK);
}

TEST_F(SimulatedDeviceTest, ManualCalibrationGoesOnWhenInputEnds) {
    TempDir dir;
    initWith(SimulatedDeviceSettings{});
    // With empty input no ENTER ever comes. The wait has to treat end of file as its end, or
    // calibration would hang.
    feedStdin(dir, "");
    std::string out = captureStdout([] { calibrateDevice(true); });
    EXPECT_TRUE(contains(out, "Calibration complete.\n"));
}

using DeviceSetupDeathTest = SimulatedDeviceTest;

TEST_F(DeviceSetupDeathTest, FailedInitializationReportsAndWaitsForAKey) {
    // In this style the child starts the test program anew and runs this test from its top, so the
    // directory and the settings are set up again there before the statement runs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    SimulatedDeviceSettings settings;
    settings.failInitialization = true;
    useSimulatedDeviceSettings(settings);
    // Status 255 is what the parent sees of an exit with -1, as only the low eight bits are passed
    // on. The handle prints as FFFFFFFF because no device was opened. The ^ and $ tie the pattern
    // to all of standard error, so any extra line fails the test.
    EXPECT_EXIT(initDeviceWithInput(dir, "k"), testing::ExitedWithCode(255),
        "^HD Error: HD_DEVICE_INITIALIZATION_FAILED\n"
        "The device could not be initialized\n"
        "HHD: FFFFFFFF\n"
        "Error Code: 200\n"
        "Internal Error Code: 0\n"
        "Message: Failed to initialize haptic device \"Default PHANTOM\". Check that this device works properly by "
        "running Sensable's test applications. Check that \"Default PHANTOM\" \\(without parentheses\\) matches the "
        "device name in the Phantom control panel, and modify file configFiles/phantomName if it does not.\n"
        "\nPress any key to quit.\n$");
}

TEST_F(DeviceSetupDeathTest, FailedInitializationEndsAlsoWithoutInput) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    SimulatedDeviceSettings settings;
    settings.failInitialization = true;
    useSimulatedDeviceSettings(settings);
    // At end of file the wait for a key returns at once, and the exit status is the same as with a
    // key.
    EXPECT_EXIT(initDeviceWithInput(dir, ""), testing::ExitedWithCode(255), "Press any key to quit.");
}

TEST_F(DeviceSetupDeathTest, FailedManualCalibrationExitsWithStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SimulatedDeviceSettings settings;
    settings.failCalibration = true;
    // Initialization succeeds with this setting; the failure shows only once calibration is asked
    // for.
    initWith(settings);
    // This failure exits with 1, where a failed initialization exits with 255. The group repeated
    // four times stands for the description, the handle and the two code lines of the report.
    EXPECT_EXIT(calibrateDevice(false), testing::ExitedWithCode(1),
                "^HD Error: HD_CALIBRATION_FAILED\n(.*\n){4}Message: Reset encoders reset failed.\n$");
}

TEST_F(DeviceSetupDeathTest, UnreadableTrajectoryFailsInitialization) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    SimulatedDeviceSettings settings;
    // The file is named but never created. The simulated device loads its trajectory while it is
    // being opened, so the failure shows up as a failed initialization.
    settings.trajectoryFile = dir.file("missing.trajectory");
    useSimulatedDeviceSettings(settings);
    EXPECT_EXIT(initDeviceWithInput(dir, ""), testing::ExitedWithCode(255), "HD_DEVICE_INITIALIZATION_FAILED");
}

}  // namespace
