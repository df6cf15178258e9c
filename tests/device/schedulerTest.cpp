// The scheduler: callbacks once per tick, unscheduling, errors inside the
// servo callback, time stamps, stop and restart, and rate changes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "device/deviceRuntime.h"
#include "device/schedulerControl.h"
#include "device/servoRate.h"
#include "simulatedDeviceFixture.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Drives the scheduler of the simulated device through the hd calls and through the program's own
// wrappers, such as scheduleServo and changeServoRate. Callbacks on the scheduler thread add to
// this shared counter, while the test thread polls it, or a callback's handle, with eventually()
// before it asserts. The counter is atomic because both threads use it, and SetUp clears it since
// it outlives a single test.
std::atomic<int> ticks{0};

void countTick(void*) { ticks.fetch_add(1); }

// Builds the device handle as the error report prints it, in upper-case hex without a prefix.
// Sixteen characters leave ample room for the eight digits of a 32-bit value and the terminator.
std::string hexText(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

HDCallbackCode countAndContinue(void*) {
    ticks.fetch_add(1);
    return HD_CALLBACK_CONTINUE;
}

// fetch_add returns the old count, so adding 1 gives the number of this call: calls 1 to 4
// continue, and the fifth compares 5 < 5 and returns done.
HDCallbackCode doneAfterFiveTicks(void*) {
    return ticks.fetch_add(1) + 1 < 5 ? HD_CALLBACK_CONTINUE : HD_CALLBACK_DONE;
}

class SchedulerTest : public SimulatedDeviceTest {
protected:
    void SetUp() override {
        ticks = 0;
        bindServoTick(countTick, nullptr);
    }
    // The device is released first, which ends the scheduler thread. Unbinding before that could
    // change the tick function while a tick is still using it.
    void TearDown() override {
        SimulatedDeviceTest::TearDown();
        bindServoTick(nullptr, nullptr);
    }
};

TEST_F(SchedulerTest, CallbackReturningDoneIsUnscheduled) {
    initWith(SimulatedDeviceSettings{});
    HDSchedulerHandle handle = hdScheduleAsynchronous(doneAfterFiveTicks, nullptr, HD_DEFAULT_SCHEDULER_PRIORITY);
    EXPECT_TRUE(hdWaitForCompletion(handle, HD_WAIT_CHECK_STATUS));
    hdStartScheduler();
    ASSERT_TRUE(eventually([&] { return !hdWaitForCompletion(handle, HD_WAIT_CHECK_STATUS); }));
    // Leaves time for many more ticks, so a callback that was still scheduled would push the count
    // past 5.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ticks.load(), 5);
    EXPECT_EQ(hdGetError().errorCode, HD_SUCCESS);
}

TEST_F(SchedulerTest, CallbacksRunInOrderOfPriority) {
    // Static because the lambdas must convert to plain function pointers and so cannot capture.
    // The reserve below keeps push_back from allocating on the scheduler thread.
    static std::vector<int> order;
    order.reserve(16);
    initWith(SimulatedDeviceSettings{});
    auto low = [](void*) -> HDCallbackCode {
        order.push_back(1);
        return HD_CALLBACK_DONE;
    };
    auto high = [](void*) -> HDCallbackCode {
        order.push_back(2);
        return HD_CALLBACK_DONE;
    };
    // The low priority is scheduled first on purpose: order of scheduling would give {1, 2}, so
    // {2, 1} can come from priority alone.
    HDSchedulerHandle lowHandle = hdScheduleAsynchronous(low, nullptr, 10);
    hdScheduleAsynchronous(high, nullptr, 20);
    hdStartScheduler();
    ASSERT_TRUE(eventually([&] { return !hdWaitForCompletion(lowHandle, HD_WAIT_CHECK_STATUS); }));
    // The vector has no lock, so the scheduler is stopped before the test thread reads it.
    hdStopScheduler();
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST_F(SchedulerTest, InjectedSchedulerErrorEndsTheServoCallback) {
    SimulatedDeviceSettings settings;
    settings.injectErrorAfterTicks = 7;
    initWith(settings);
    testing::internal::CaptureStderr();
    std::string out = captureStdout([] {
        // Scheduled before the scheduler starts, so the callback sees every tick.
        HDSchedulerHandle handle = hdScheduleAsynchronous(servoCallbackWrapper, nullptr, HD_DEFAULT_SCHEDULER_PRIORITY);
        startScheduler();
        EXPECT_TRUE(eventually([&] { return !hdWaitForCompletion(handle, HD_WAIT_CHECK_STATUS); }));
    });
    std::string err = testing::internal::GetCapturedStderr();
    // With the error injected after 7 ticks the count ends at 8: the eighth servo tick is still
    // counted before the callback ends itself.
    EXPECT_EQ(ticks.load(), 8);
    EXPECT_EQ(out, "--------\n");
    EXPECT_EQ(err,
              "HD Error: HD_SCHEDULER_OVERRUN\n"
              "The scheduler callbacks overran the servo tick\n"
              "HHD: " + hexText(hdGetCurrentDevice()) + "\n"
              "Error Code: 303\n"
              "Internal Error Code: 0\n"
              "Message: Error during scheduler callback\n");
}

TEST_F(SchedulerTest, OtherErrorsAreReportedAndTheServoGoesOn) {
    SimulatedDeviceSettings settings;
    settings.injectErrorAfterTicks = 3;
    settings.injectedErrorCode = HD_DEVICE_FAULT;
    initWith(settings);
    testing::internal::CaptureStderr();
    std::string out = captureStdout([] {
        HDSchedulerHandle handle = scheduleServo();
        EXPECT_EQ(handle, servoCallbackHandle());
        // Going past 20 ticks, well beyond the injection after 3, shows that this error did not
        // end the servo.
        EXPECT_TRUE(eventually([] { return ticks.load() > 20; }));
        stopScheduler();
    });
    std::string err = testing::internal::GetCapturedStderr();
    // Stopping the scheduler does not unschedule the callback, so its handle still counts as
    // pending. The single separator line in the output shows that the error was reported once.
    EXPECT_TRUE(hdWaitForCompletion(servoCallbackHandle(), HD_WAIT_CHECK_STATUS));
    EXPECT_EQ(out, "--------\n");
    EXPECT_NE(err.find("HD Error: HD_DEVICE_FAULT\n"), std::string::npos);
    EXPECT_NE(err.find("Message: Error during scheduler callback\n"), std::string::npos);
}

TEST_F(SchedulerTest, TimeStampCountsFromTheStartOfTheTick) {
    static std::atomic<double> atStart{-1.0}, afterWork{-1.0};
    initWith(SimulatedDeviceSettings{});
    auto measure = [](void*) -> HDCallbackCode {
        atStart = hdGetSchedulerTimeStamp();
        // Spins instead of sleeping, so that the callback itself takes at least 300 microseconds
        // of its tick.
        Clock::time_point until = Clock::now() + std::chrono::microseconds(300);
        while (Clock::now() < until) {
        }
        afterWork = hdGetSchedulerTimeStamp();
        return HD_CALLBACK_DONE;
    };
    HDSchedulerHandle handle = hdScheduleAsynchronous(measure, nullptr, HD_DEFAULT_SCHEDULER_PRIORITY);
    hdStartScheduler();
    ASSERT_TRUE(eventually([&] { return !hdWaitForCompletion(handle, HD_WAIT_CHECK_STATUS); }));
    EXPECT_GE(atStart.load(), 0.0);
    // The first stamp is taken before the spin and the second after it, so their difference in
    // seconds cannot be below 300e-6. There is no upper bound, because a loaded machine may delay
    // the thread at will.
    EXPECT_GE(afterWork.load() - atStart.load(), 300e-6);
    EXPECT_GE(afterWork.load(), 300e-6);
}

TEST_F(SchedulerTest, StopHaltsTheTicksAndStartResumesTheSameCallback) {
    initWith(SimulatedDeviceSettings{});
    HDSchedulerHandle handle = hdScheduleAsynchronous(countAndContinue, nullptr, HD_DEFAULT_SCHEDULER_PRIORITY);
    startScheduler();
    ASSERT_TRUE(eventually([] { return ticks.load() >= 10; }));
    stopScheduler();
    // Read after stopScheduler has returned; the unchanged count 30 ms later shows that no tick
    // was still under way.
    int stoppedAt = ticks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ticks.load(), stoppedAt);
    EXPECT_TRUE(hdWaitForCompletion(handle, HD_WAIT_CHECK_STATUS));
    // Nothing is scheduled again here, so further counts can come only from the callback that was
    // kept across the stop.
    startScheduler();
    EXPECT_TRUE(eventually([&] { return ticks.load() >= stoppedAt + 10; }));
}

TEST_F(SchedulerTest, FrameStateBelongsToTheSchedulerThreadWhileItRuns) {
    HHD device = initWith(SimulatedDeviceSettings{});
    hdStartScheduler();
    // This is the test's thread, not the scheduler's, so opening a frame is refused while the
    // scheduler runs. The motor temperatures below can be read from here without a frame.
    hdBeginFrame(device);
    EXPECT_EQ(hdGetError().errorCode, HD_INVALID_OPERATION);
    float temperatures[6];
    hdGetFloatv(HD_MOTOR_TEMPERATURE, temperatures);
    EXPECT_EQ(hdGetError().errorCode, HD_SUCCESS);
}

// Choice 1 takes alternativeRate with its fraction cut off, so 1500.7 gives 1500; choice 0 ignores
// it and gives 1000.
struct RateCase {
    int choice;
    double alternativeRate;
    int expectedRate;
};

class ServoRateChangeTest : public SchedulerTest, public testing::WithParamInterface<RateCase> {};

TEST_P(ServoRateChangeTest, SetsTheRateAndEverythingThatFollowsIt) {
    const RateCase& c = GetParam();
    initWith(SimulatedDeviceSettings{});
    // The servo is already running when the rate changes, so the stop and the restart are both put
    // to the test.
    captureStdout([] { scheduleServo(); });
    ServoRate rate;
    StepLimits limits;
    limits.maxLinearVelocity = 30.0f;
    limits.maxAngularVelocity = 4.1887903f;
    double integratorTimestep = 0.0;
    ServoRateTargets targets{rate, limits, [&](double dt) { integratorTimestep = dt; }};
    std::string out = captureStdout([&] { changeServoRate(c.choice, c.alternativeRate, targets); });

    std::string rateText = std::to_string(c.expectedRate);
    EXPECT_EQ(out, "Stopping scheduler.\nChanging scheduler rate to " + rateText +
                       " Hz.\nSetting the new simulation timestep.\nRestarting scheduler.\n");
    // The timestep follows the whole-number rate, not the requested one: 1500.7 leads to 1/1500.
    // At 2000 Hz it is 0.0005 s, which makes the largest linear step 30 * 0.0005 = 0.015.
    double dt = 1.0 / c.expectedRate;
    EXPECT_DOUBLE_EQ(rate.timestep.load(), dt);
    EXPECT_DOUBLE_EQ(rate.schedulerRate.load(), c.expectedRate);
    EXPECT_DOUBLE_EQ(integratorTimestep, dt);
    EXPECT_FLOAT_EQ(limits.maxStepDisplacement.load(), static_cast<float>(30.0 * dt));
    float angle = static_cast<float>(4.1887903 * dt);
    EXPECT_FLOAT_EQ(limits.maxStepAngle.load(), angle);
    EXPECT_FLOAT_EQ(limits.cosHalfMaxStepAngle.load(), std::cos(angle / 2));
    EXPECT_FLOAT_EQ(limits.sinHalfMaxStepAngle.load(), std::sin(angle / 2));

    // The restarted scheduler is set to the new rate and still runs the
    // servo. (How steadily it keeps that rate is a figure of the machine,
    // measured by hapticsim-schedstat, not something a test can assert.)
    EXPECT_EQ(deviceRuntime().scheduler.rate(), static_cast<unsigned long>(c.expectedRate));
    // Taken after changeServoRate has returned, so the ten further ticks must come from the
    // restarted scheduler.
    const int servoTicks = ticks.load();
    EXPECT_TRUE(eventually([&] { return ticks.load() > servoTicks + 10; }));
}

INSTANTIATE_TEST_SUITE_P(Choices, ServoRateChangeTest,
                         testing::Values(RateCase{1, 1500.7, 1500}, RateCase{0, 1500.7, 1000},
                                         RateCase{1, 2000.0, 2000}));

using ServoRateDeathTest = SchedulerTest;

class UnusableRateDeathTest : public SchedulerTest, public testing::WithParamInterface<double> {};

TEST_P(UnusableRateDeathTest, RateTheDeviceCannotRunIsFatal) {
    // The threadsafe style runs the test binary afresh for the child process instead of only
    // forking, which matters in a program that has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    initWith(SimulatedDeviceSettings{});
    ServoRate rate;
    StepLimits limits;
    ServoRateTargets targets{rate, limits, {}};
    // Standard input is replaced by an empty file, so the prompt for a key meets end of file at
    // once and the child does not wait for a keyboard.
    EXPECT_EXIT(
        {
            std::freopen(dir.write("stdin.txt", "").c_str(), "r", stdin);
            changeServoRate(1, GetParam(), targets);
        },
        testing::ExitedWithCode(255), "Message: Unable to change the servo loop rate.\n\nPress any key to quit.\n");
}

// One rate too low, zero, a negative one, and one beyond the range of a 32-bit integer.
INSTANTIATE_TEST_SUITE_P(Rates, UnusableRateDeathTest, testing::Values(50.0, 0.0, -1000.0, 1e12));

// initWith is left out on purpose: without an initialised device scheduleServo must end the
// process. The (.*\n)* in the pattern accepts any lines between the error name and the final
// message.
TEST_F(ServoRateDeathTest, SchedulerWithoutDeviceCannotStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    EXPECT_EXIT(
        {
            std::freopen(dir.write("stdin.txt", "").c_str(), "r", stdin);
            scheduleServo();
        },
        testing::ExitedWithCode(255), "HD_SCHEDULER_START_FAILED(.*\n)*Message: Failed to start the scheduler.\n");
}

}  // namespace
