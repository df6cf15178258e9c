#include "device/motorTemperatureCheck.h"

#include <cstdio>

#include "device/deviceErrors.h"
#include "device/hdApi.h"

namespace {

constexpr float kHotTemperature = 0.85f;
constexpr float kCoolTemperature = 0.65f;
constexpr int kChecksBeforeRampDown = 2;

}  // namespace

void checkMotorTemperatures(const float temperatures[kNumMotors], int numMotors, MotorTemperatureMonitor& monitor,
                            ForceRamp& ramp) {
    bool overheated = false;
    for (int m = 0; m < numMotors && m < kNumMotors; ++m) {
        int& counter = monitor.overTemperatureCounters[m];
        if (temperatures[m] > kHotTemperature) ++counter;
        if (temperatures[m] < kCoolTemperature) counter = 0;
        if (counter < kChecksBeforeRampDown) continue;
        std::printf("Temperature of motor %d (motor numbering is 0...5) exceeded the safety value. Temporarily "
                    "ramping down forces/torques.\n",
                    m);
        std::printf("Temperature is: %d\n", static_cast<int>(temperatures[m] * 100 + 0.5));
        overheated = true;
    }
    monitor.showOverTemperatureMessage = overheated;
    ramp.overTemperature.store(overheated ? 1 : 0, std::memory_order_relaxed);
}

void readAndCheckMotorTemperatures(int numMotors, MotorTemperatureMonitor& monitor, ForceRamp& ramp,
                                   float temperatures[kNumMotors]) {
    float read[kNumMotors] = {};
    hdGetFloatv(HD_MOTOR_TEMPERATURE, read);
    // A failed read says nothing about the motors: counting them as cool
    // would end a ramp-down while a motor may still be hot, so the previous
    // readings and counters stay. The error is taken here: left in the error
    // state, it would make the next checked device call of this thread
    // (stopping the scheduler, say) look failed and end the program.
    const HDErrorInfo error = hdGetError();
    if (hdErrorOccurred(error)) {
        std::fflush(stdout);
        printHdError(stderr, error, "Failed to read the motor temperatures.");
        return;
    }
    for (int m = 0; m < kNumMotors; ++m) temperatures[m] = read[m];
    checkMotorTemperatures(temperatures, numMotors, monitor, ramp);
}
