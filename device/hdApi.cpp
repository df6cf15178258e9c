// The device API calls, answered by the simulated device.

#include "device/hdApi.h"

#include <cstdio>
#include <utility>

#include "device/deviceRuntime.h"
#include "device/hdErrorState.h"

namespace {

// For errors that concern no particular device.
HHD currentHandleOrInvalid() {
    const SimulatedDevice* device = deviceRuntime().device.get();
    return device != nullptr ? device->handle() : HD_INVALID_HANDLE;
}

// Raises the error itself when there is no device, so callers just return on null and must not
// raise a second one.
SimulatedDevice* currentDevice() {
    SimulatedDevice* device = deviceRuntime().device.get();
    if (device == nullptr) raiseHdError(HD_INVALID_OPERATION, HD_INVALID_HANDLE);
    return device;
}

// Frame state belongs to the scheduler thread while the scheduler runs.
SimulatedDevice* deviceForFrames() {
    SimulatedDevice* device = currentDevice();
    if (device == nullptr) return nullptr;
    const Scheduler& scheduler = deviceRuntime().scheduler;
    // The scheduler's own callbacks pass at any time, other threads only while the scheduler is
    // stopped. The main thread can therefore read motor temperatures during a run, but not the
    // current transform.
    if (!scheduler.onSchedulerThread() && scheduler.running()) {
        raiseHdError(HD_INVALID_OPERATION, device->handle());
        return nullptr;
    }
    return device;
}

SimulatedDevice* deviceWithHandle(HHD handle) {
    SimulatedDevice* device = deviceForFrames();
    // Each initialisation hands out a new handle, so one kept from an earlier device is caught
    // here. The error carries the handle the caller gave, not the current one.
    if (device != nullptr && device->handle() != handle) {
        raiseHdError(HD_BAD_HANDLE, handle);
        return nullptr;
    }
    return device;
}

// Needs a non-null device for the error it raises; callers test the device first in the same
// condition.
bool checkPointer(const void* values, const SimulatedDevice* device) {
    if (values == nullptr) raiseHdError(HD_INVALID_VALUE, device->handle());
    return values != nullptr;
}

int loadSettings(SimulatedDeviceSettings& settings) {
    const DeviceRuntime& runtime = deviceRuntime();
    // Settings placed in the runtime take precedence, and the settings file is then not read at
    // all. A result of 0 means success.
    if (runtime.settingsGiven) {
        settings = runtime.settings;
        return 0;
    }
    return loadSimulatedDeviceSettings(kSimulatedDeviceSettingsPath, settings);
}

}  // namespace

// Builds everything that can fail before touching the runtime, so a failed call leaves the
// previous device in place. The scheduler must be stopped, because its thread uses the device that
// is replaced here.
HHD hdInitDevice(HDstring deviceName) {
    DeviceRuntime& runtime = deviceRuntime();
    if (runtime.scheduler.running()) {
        raiseHdError(HD_INVALID_OPERATION, HD_INVALID_HANDLE);
        return HD_INVALID_HANDLE;
    }
    SimulatedDeviceSettings settings;
    Trajectory trajectory;
    // Evaluated from left to right: a null name skips the loading, and failInitialization is
    // looked at only after the settings were loaded.
    bool failed = deviceName == nullptr || loadSettings(settings) != 0 || settings.failInitialization;
    if (!failed && settings.trajectoryFile != "__none")
        failed = trajectory.load(settings.trajectoryFile.c_str()) != 0;
    if (failed) {
        raiseHdError(HD_DEVICE_INITIALIZATION_FAILED, HD_INVALID_HANDLE);
        return HD_INVALID_HANDLE;
    }
    // The scheduler holds a plain pointer to the device. It is cleared before the assignment below
    // destroys the old device and set again once the new one exists.
    runtime.scheduler.setClient(nullptr);
    runtime.device = std::make_unique<SimulatedDevice>(runtime.nextHandle++, settings, std::move(trajectory));
    runtime.scheduler.setClient(runtime.device.get());
    return runtime.device->handle();
}

HHD hdGetCurrentDevice() {
    SimulatedDevice* device = currentDevice();
    return device != nullptr ? device->handle() : HD_INVALID_HANDLE;
}

HDstring hdGetString(HDenum name) {
    SimulatedDevice* device = currentDevice();
    // An empty text instead of null lets callers print or compare the result without a check.
    if (device == nullptr) return "";
    switch (name) {
        // The pointer leads into the settings string, not to a copy, so it must not be kept across
        // an hdInitDevice that replaces the device.
        case HD_DEVICE_MODEL_TYPE: return device->settings().modelName.c_str();
        case HD_DEVICE_DRIVER_VERSION: return device->settings().driverVersion.c_str();
        default: raiseHdError(HD_INVALID_ENUM, device->handle()); return "";
    }
}

void hdGetIntegerv(HDenum name, HDint* values) {
    // Only the buttons are frame state; the other names can be queried from any thread while the
    // scheduler runs.
    SimulatedDevice* device = name == HD_CURRENT_BUTTONS ? deviceForFrames() : currentDevice();
    if (device == nullptr || !checkPointer(values, device)) return;
    switch (name) {
        case HD_CURRENT_BUTTONS: {
            // currentPose delivers pose and buttons together; the pose is dropped here, as the
            // buttons are in hdGetFloatv.
            float transform[16];
            device->currentPose(transform, *values);
            return;
        }
        case HD_OUTPUT_DOF: *values = device->settings().outputDOF; return;
        case HD_CALIBRATION_STYLE: *values = device->settings().calibrationStyle; return;
        default: raiseHdError(HD_INVALID_ENUM, device->handle()); return;
    }
}

void hdGetFloatv(HDenum name, HDfloat* values) {
    SimulatedDevice* device = name == HD_CURRENT_TRANSFORM ? deviceForFrames() : currentDevice();
    if (device == nullptr || !checkPointer(values, device)) return;
    switch (name) {
        case HD_CURRENT_TRANSFORM: {
            int buttons;
            device->currentPose(values, buttons);
            return;
        }
        case HD_MOTOR_TEMPERATURE: device->motorTemperatures(values); return;
        default: raiseHdError(HD_INVALID_ENUM, device->handle()); return;
    }
}

void hdSetFloatv(HDenum name, const HDfloat* values) {
    SimulatedDevice* device = deviceForFrames();
    if (device == nullptr || !checkPointer(values, device)) return;
    // The name is checked before the frame state, so an unknown name gives HD_INVALID_ENUM even
    // outside a frame.
    if (name != HD_CURRENT_FORCE && name != HD_CURRENT_TORQUE) {
        raiseHdError(HD_INVALID_ENUM, device->handle());
        return;
    }
    // Output is only taken inside a frame, where hdEndFrame applies it.
    if (!device->inFrame()) {
        raiseHdError(HD_INVALID_OPERATION, device->handle());
        return;
    }
    if (name == HD_CURRENT_FORCE)
        device->setForce(values);
    else
        device->setTorque(values);
}

void hdEnable(HDenum capability) {
    SimulatedDevice* device = currentDevice();
    if (device == nullptr) return;
    HDerror error = device->enable(capability);
    if (error != HD_SUCCESS) raiseHdError(error, device->handle());
}

void hdUpdateCalibration(HDint style) {
    SimulatedDevice* device = currentDevice();
    if (device == nullptr) return;
    HDerror error = device->updateCalibration(style);
    if (error != HD_SUCCESS) raiseHdError(error, device->handle());
}

HDenum hdCheckCalibration() {
    SimulatedDevice* device = currentDevice();
    // Without a device this raises an error and also answers "needs update", so a test against
    // HD_CALIBRATION_OK fails.
    return device != nullptr ? device->calibrationStatus() : HD_CALIBRATION_NEEDS_UPDATE;
}

void hdBeginFrame(HHD handle) {
    SimulatedDevice* device = deviceWithHandle(handle);
    if (device != nullptr) device->beginFrame();
}

void hdEndFrame(HHD handle) {
    SimulatedDevice* device = deviceWithHandle(handle);
    if (device == nullptr) return;
    // An end without a matching begin is refused, so output is not applied twice for one frame.
    if (!device->inFrame()) {
        raiseHdError(HD_INVALID_OPERATION, handle);
        return;
    }
    device->endFrame();
}

void hdStartScheduler() {
    DeviceRuntime& runtime = deviceRuntime();
    // The conditions run in order, so no thread is started without a device or from within a
    // callback. Starting a scheduler that already runs succeeds without an error.
    if (runtime.device == nullptr || runtime.scheduler.onSchedulerThread() || !runtime.scheduler.start())
        raiseHdError(HD_SCHEDULER_START_FAILED, currentHandleOrInvalid());
}

void hdStopScheduler() {
    DeviceRuntime& runtime = deviceRuntime();
    // The scheduler thread cannot wait for its own end.
    if (runtime.scheduler.onSchedulerThread()) {
        raiseHdError(HD_SCHEDULER_STOP_FAILED, currentHandleOrInvalid());
        return;
    }
    // Stopping a scheduler that is not running does nothing and raises no error.
    runtime.scheduler.stop();
}

void hdSetSchedulerRate(HDulong rateHz) {
    // A rate outside the scheduler's limits leaves the old one in force.
    if (!deviceRuntime().scheduler.setRate(rateHz)) raiseHdError(HD_INVALID_VALUE, currentHandleOrInvalid());
}

HDSchedulerHandle hdScheduleAsynchronous(HDSchedulerCallback callback, void* userData, HDushort priority) {
    if (callback == nullptr) {
        raiseHdError(HD_INVALID_VALUE, currentHandleOrInvalid());
        return HD_INVALID_SCHEDULER_HANDLE;
    }
    // Works before the scheduler is started as well; the callback then waits in its slot for the
    // first tick.
    HDSchedulerHandle handle = deviceRuntime().scheduler.schedule(callback, userData, priority);
    if (handle == HD_INVALID_SCHEDULER_HANDLE) raiseHdError(HD_SCHEDULER_FULL, currentHandleOrInvalid());
    return handle;
}

HDboolean hdWaitForCompletion(HDSchedulerHandle handle, HDWaitCode mode) {
    if (mode != HD_WAIT_CHECK_STATUS) {
        raiseHdError(HD_INVALID_ENUM, currentHandleOrInvalid());
        return HD_FALSE;
    }
    // Answers at once instead of waiting. A handle that was never issued gives HD_FALSE, just like
    // a finished callback, and raises no error.
    return deviceRuntime().scheduler.isScheduled(handle) ? HD_TRUE : HD_FALSE;
}

HDdouble hdGetSchedulerTimeStamp() { return deviceRuntime().scheduler.secondsSinceTickStart(); }
