// The temperature ramp: its factors, the hysteresis of the temperature check
// and the speed of the ramp down and back up.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "device/forceRamp.h"
#include "device/hdApi.h"
#include "device/motorTemperatureCheck.h"
#include "device/simulatedDeviceControl.h"
#include "support/captureStdout.h"

namespace {

TEST(ForceRamp, FactorsAreSeventyAndFortyPercentPerSecondAtOneKilohertz) {
    ForceRamp ramp;
    // A factor applied 1000 times a second has to multiply up to the rate per second: 0.7 to the
    // power 1/1000 is 0.999643, and 0.4 to the power 1/1000 is 0.999084.
    EXPECT_NEAR(ramp.cooldownFactor, 0.999643, 1e-6);
    EXPECT_NEAR(ramp.coolupFactor, 0.999084, 1e-6);
    EXPECT_EQ(ramp.forceRampFactor.load(), 1.0f);
    EXPECT_EQ(ramp.overTemperature.load(), 0);
}

TEST(ForceRamp, RampsDownToSeventyPercentInOneSecond) {
    ForceRamp ramp;
    // With the flag set, each step multiplies the ramp factor by cooldownFactor; after 1000 steps
    // 0.999643 has become 0.7.
    ramp.overTemperature = 1;
    for (int tick = 0; tick < 1000; ++tick) ramp.step();
    EXPECT_NEAR(ramp.forceRampFactor.load(), 0.7f, 1e-3);
}

TEST(ForceRamp, RecoversFromSeventyPercentInAboutThirtyNineHundredthsOfASecond) {
    ForceRamp ramp;
    ramp.forceRampFactor = 0.7f;
    int ticks = 0;
    // The limit on ticks keeps a ramp that never recovers from looping for ever; the check below
    // then fails on the count.
    while (ramp.forceRampFactor.load() < 1.0f && ticks < 10000) {
        ramp.step();
        ++ticks;
    }
    // ln 0.7 / ln 0.4 s = 0.3893 s at 1000 ticks per second.
    EXPECT_NEAR(ticks, 389, 3);
    // One more step at full force must change nothing. Recovery divides by a factor below 1, so
    // without a cap the ramp factor would grow past 1.
    ramp.step();
    EXPECT_EQ(ramp.forceRampFactor.load(), 1.0f);
}

// Each factor must lie in (0, 1]: a refused pair exits with status 1 and
// names the factor; an accepted pair returns (the child then exits with 0).
struct FactorCase {
    float cooldown;
    float coolup;
    int status;
    // An empty message matches any output, so accepted pairs are judged by their exit status
    // alone.
    const char* message;
};

class RampFactorCheckDeathTest : public testing::TestWithParam<FactorCase> {};

TEST_P(RampFactorCheckDeathTest, AcceptsOnlyFactorsInZeroToOne) {
    // The child starts the program again, so other threads of the parent play no part in it. The
    // std::exit below also flushes standard output, so a buffered message still reaches the
    // redirected descriptor.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message goes to standard output; death tests read standard error.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            checkRampFactorsOrExit(GetParam().cooldown, GetParam().coolup);
            std::exit(0);
        },
        testing::ExitedWithCode(GetParam().status), GetParam().message);
}

// The range is open at 0 and closed at 1: 0 is refused, 1 and 1e-6 pass. The rows for coolup have
// a valid cooldown, so the message has to come from the second check.
INSTANTIATE_TEST_SUITE_P(Factors, RampFactorCheckDeathTest,
                         testing::Values(FactorCase{0.0f, 0.9f, 1, "Error in the cooldown factor. Exiting program.\n"},
                                         FactorCase{1.01f, 0.9f, 1, "Error in the cooldown factor. Exiting program.\n"},
                                         FactorCase{0.9f, -0.5f, 1, "Error in the coolup factor. Exiting program.\n"},
                                         FactorCase{0.9f, 1.5f, 1, "Error in the coolup factor. Exiting program.\n"},
                                         FactorCase{1.0f, 1.0f, 0, ""},
                                         FactorCase{1e-6f, 1e-6f, 0, ""}));

// One motor's temperature at successive checks, and whether the ramp-down is
// on after each.
struct HysteresisCase {
    // Used as the name of the generated test, so it may hold only letters and digits.
    const char* name;
    std::vector<float> temperatures;
    // One entry for each temperature: the test reads both vectors with the same index.
    std::vector<int> overTemperature;
};

class TemperatureHysteresisTest : public testing::TestWithParam<HysteresisCase> {};

TEST_P(TemperatureHysteresisTest, FollowsTheCounterOfHotChecks) {
    const HysteresisCase& c = GetParam();
    // The monitor and the ramp live across all checks of a case, because the count of hot checks
    // carries over from one call to the next.
    MotorTemperatureMonitor monitor;
    ForceRamp ramp;
    for (std::size_t i = 0; i < c.temperatures.size(); ++i) {
        // Only motor 2 varies. The others stay at 0.5, which is cool, so they can neither switch
        // the ramp-down on nor keep it on.
        float temperatures[kNumMotors] = {0.5f, 0.5f, c.temperatures[i], 0.5f, 0.5f, 0.5f};
        captureStdout([&] { checkMotorTemperatures(temperatures, 6, monitor, ramp); });
        EXPECT_EQ(ramp.overTemperature.load(), c.overTemperature[i]) << "check " << i;
        EXPECT_EQ(monitor.showOverTemperatureMessage, c.overTemperature[i] != 0) << "check " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TemperatureHysteresisTest,
    testing::Values(HysteresisCase{"OneHotCheckIsNotEnough", {0.9f}, {0}},
                    HysteresisCase{"TwoHotChecksInARow", {0.9f, 0.9f}, {0, 1}},
                    HysteresisCase{"BetweenTheThresholdsKeepsCounting", {0.7f, 0.9f, 0.7f, 0.9f}, {0, 0, 0, 1}},
                    HysteresisCase{"CoolCheckResets", {0.9f, 0.6f, 0.9f}, {0, 0, 0}},
                    HysteresisCase{"StaysOnBetweenThresholdsOffWhenCool", {0.9f, 0.9f, 0.7f, 0.64f}, {0, 1, 1, 0}},
                    HysteresisCase{"ThresholdsThemselvesChangeNothing", {0.9f, 0.85f, 0.65f, 0.9f}, {0, 0, 0, 1}}),
    [](const testing::TestParamInfo<HysteresisCase>& info) { return std::string(info.param.name); });

TEST(TemperatureCheck, NamesEveryHotMotorAtEveryCheck) {
    MotorTemperatureMonitor monitor;
    ForceRamp ramp;
    const float temperatures[kNumMotors] = {0.876f, 0.5f, 0.5f, 0.5f, 0.99f, 0.5f};
    // This first check only brings the counts of motors 0 and 4 to 1; the output is compared from
    // the second check on.
    checkMotorTemperatures(temperatures, 6, monitor, ramp);
    std::string second = captureStdout([&] { checkMotorTemperatures(temperatures, 6, monitor, ramp); });
    std::string third = captureStdout([&] { checkMotorTemperatures(temperatures, 6, monitor, ramp); });
    // The temperature is printed as a rounded percentage: 0.876 gives 88, where cutting off the
    // decimals would give 87.
    const char* expected =
        "Temperature of motor 0 (motor numbering is 0...5) exceeded the safety value. Temporarily ramping down "
        "forces/torques.\n"
        "Temperature is: 88\n"
        "Temperature of motor 4 (motor numbering is 0...5) exceeded the safety value. Temporarily ramping down "
        "forces/torques.\n"
        "Temperature is: 99\n";
    EXPECT_EQ(second, expected);
    EXPECT_EQ(third, expected);
}

TEST(TemperatureCheck, ThreeOutputDeviceWatchesOnlyItsThreeMotors) {
    MotorTemperatureMonitor monitor;
    ForceRamp ramp;
    // The last three motors are hot, but a device with three outputs has no such motors, so their
    // readings must be ignored.
    const float temperatures[kNumMotors] = {0.5f, 0.5f, 0.5f, 0.95f, 0.95f, 0.95f};
    std::string out = captureStdout([&] {
        // Two checks are needed, because a single hot check would not switch the ramp-down on even
        // for a motor that is watched.
        checkMotorTemperatures(temperatures, 3, monitor, ramp);
        checkMotorTemperatures(temperatures, 3, monitor, ramp);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(ramp.overTemperature.load(), 0);
}

TEST(TemperatureCheck, FailedReadKeepsThePreviousReadingsAndLeavesNoErrorBehind) {
    releaseSimulatedDevice();  // without a device the read fails
    MotorTemperatureMonitor monitor;
    ForceRamp ramp;
    // The count and the flag start at values a fresh monitor and ramp do not have, so a reset
    // shows as well as an update. The old readings of 0.9 are hot: checking them again after the
    // failed read would change the counts and print messages.
    monitor.overTemperatureCounters[1] = 5;
    ramp.overTemperature = 1;
    float temperatures[kNumMotors] = {0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f};
    testing::internal::CaptureStderr();
    std::string out = captureStdout([&] { readAndCheckMotorTemperatures(6, monitor, ramp, temperatures); });
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_NE(report.find("Failed to read the motor temperatures."), std::string::npos) << report;
    // The readings are compared exactly, since a failed read must not write to the array at all.
    EXPECT_EQ(std::vector<float>(temperatures, temperatures + kNumMotors), std::vector<float>(kNumMotors, 0.9f));
    EXPECT_EQ(monitor.overTemperatureCounters[1], 5);
    EXPECT_EQ(ramp.overTemperature.load(), 1);
    // A later checked call, such as stopping the scheduler, must not find it.
    EXPECT_EQ(hdGetError().errorCode, HD_SUCCESS);
}

}  // namespace
