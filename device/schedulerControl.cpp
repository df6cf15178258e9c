/*
 * Links the application's servo tick to the device scheduler. The application binds a function and
 * its state, then scheduleServo starts the scheduler and registers the wrapper. On the scheduler
 * thread the wrapper runs the bound function, then looks at the device error state to decide
 * whether it stays scheduled.
 */
#include "device/schedulerControl.h"

#include <atomic>
#include <cstdio>

#include "device/deviceErrors.h"
#include "device/deviceRuntime.h"

namespace {

struct ServoBinding {
    std::atomic<ServoTickFunction> tick{nullptr};
    std::atomic<void*> state{nullptr};
};

ServoBinding servoBinding;
HDSchedulerHandle servoHandle = HD_INVALID_SCHEDULER_HANDLE;

}  // namespace

void bindServoTick(ServoTickFunction tick, void* state) {
    // The state goes in before the release store of the function, so a wrapper that acquires the
    // new function also sees its state.
    servoBinding.state.store(state, std::memory_order_relaxed);
    servoBinding.tick.store(tick, std::memory_order_release);
}

void startScheduler() {
    hdStartScheduler();
    exitOnDeviceError("Failed to start the scheduler.");
}

void stopScheduler() {
    hdStopScheduler();
    exitOnDeviceError("Failed to stop the scheduler.");
}

bool schedulerRunning() { return deviceRuntime().scheduler.running(); }

bool schedulerStopping() { return deviceRuntime().scheduler.stopping(); }

HDSchedulerHandle scheduleServo() {
    startScheduler();
    servoHandle = hdScheduleAsynchronous(servoCallbackWrapper, nullptr, HD_DEFAULT_SCHEDULER_PRIORITY);
    exitOnDeviceError("Failed to initialize haptic device");
    return servoHandle;
}

HDSchedulerHandle servoCallbackHandle() { return servoHandle; }

HDCallbackCode servoCallbackWrapper(void*) {
    ServoTickFunction tick = servoBinding.tick.load(std::memory_order_acquire);
    // With nothing bound the call is skipped, but the error check below still runs.
    if (tick != nullptr) tick(servoBinding.state.load(std::memory_order_relaxed));
    HDErrorInfo error = hdGetError();
    if (!hdErrorOccurred(error)) return HD_CALLBACK_CONTINUE;
    std::printf("--------\n");
    std::fflush(stdout);
    printHdError(stderr, error, "Error during scheduler callback");
    return isSchedulerError(error) ? HD_CALLBACK_DONE : HD_CALLBACK_CONTINUE;
}
