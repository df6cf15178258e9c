// The scheduler thread allocates nothing once it runs: neither the tick loop
// nor the servo callback with the device calls of a servo tick.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "device/schedulerControl.h"
#include "simulatedDeviceFixture.h"
#include "support/allocationCounter.h"
#include "support/captureStdout.h"

namespace {

// The scheduler thread's allocation count at two ticks far apart.
struct AllocationWatch {
    static constexpr int kFirstTick = 10;
    static constexpr int kLastTick = 300;
    std::atomic<int> ticks{0};
    std::atomic<long> atFirst{-1};
    std::atomic<long> atLast{-1};
};

// The device calls of a servo tick, in its order.
void deviceCallsOfATick(void* data) {
    AllocationWatch& watch = *static_cast<AllocationWatch*>(data);
    HHD device = hdGetCurrentDevice();
    hdBeginFrame(device);
    HDint buttons;
    float transform[16];
    hdGetIntegerv(HD_CURRENT_BUTTONS, &buttons);
    hdGetFloatv(HD_CURRENT_TRANSFORM, transform);
    const float force[3] = {1.0f, 0.0f, 0.0f};
    const float torque[3] = {0.0f, 10.0f, 0.0f};
    hdSetFloatv(HD_CURRENT_FORCE, force);
    hdSetFloatv(HD_CURRENT_TORQUE, torque);
    hdGetSchedulerTimeStamp();
    hdEndFrame(device);
    int tick = watch.ticks.fetch_add(1) + 1;
    if (tick == AllocationWatch::kFirstTick) watch.atFirst = allocationsOnThisThread();
    if (tick == AllocationWatch::kLastTick) watch.atLast = allocationsOnThisThread();
}

class ServoTickAllocationTest : public SimulatedDeviceTest {
protected:
    void TearDown() override {
        SimulatedDeviceTest::TearDown();
        bindServoTick(nullptr, nullptr);
    }
};

TEST_F(ServoTickAllocationTest, SchedulerThreadAllocatesNothingPerTick) {
    static AllocationWatch watch;  // outlives the callback even when the test fails
    initWith(SimulatedDeviceSettings{});
    hdEnable(HD_FORCE_OUTPUT);
    bindServoTick(deviceCallsOfATick, &watch);
    captureStdout([] { scheduleServo(); });
    const float pose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    // The window feeds poses meanwhile.
    ASSERT_TRUE(eventually([&] {
        feedSimulatedDevicePose(pose, 0);
        return watch.atLast.load() >= 0;
    }));
    EXPECT_EQ(watch.atLast.load() - watch.atFirst.load(), 0);
    EXPECT_EQ(hdGetError().errorCode, HD_SUCCESS);
}

}  // namespace
