/*
 * Plays the part of a haptic device for the scheduler and the device API. Each scheduler tick
 * first moves the trajectory on, heats the motor model with the output applied last, and raises
 * the injected error when its tick comes. Callbacks then open a frame, which freezes one pose and
 * collects force and torque, and closing the frame publishes the output through atomics. That
 * published output is what the next tick's heating reads.
 */
#include "device/simulatedDevice.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "device/hdErrorState.h"

namespace {

// Automatic and inkwell styles count as calibrated from construction; any other style waits for
// updateCalibration.
bool needsManualCalibration(int style) {
    return (style & (HD_CALIBRATION_AUTO | HD_CALIBRATION_INKWELL)) == 0;
}

void storeAll(std::atomic<float>* to, const float* from, int n) {
    for (int i = 0; i < n; ++i) to[i].store(from[i], std::memory_order_relaxed);
}

void loadAll(float* to, const std::atomic<float>* from, int n) {
    for (int i = 0; i < n; ++i) to[i] = from[i].load(std::memory_order_relaxed);
}

}  // namespace

SimulatedDevice::SimulatedDevice(HHD handle, const SimulatedDeviceSettings& settings, Trajectory trajectory)
    : handle_(handle),
      settings_(settings),
      trajectory_(std::move(trajectory)),
      thermal_(settings.thermalTimeConstant, settings.ratedForce, settings.ratedTorque, settings.outputDOF),
      calibrated_(!needsManualCalibration(settings.calibrationStyle)) {
    float fixedPose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 3; ++i) fixedPose[12 + i] = settings.fixedPosition[i];
    // Until something else is written, a device without a trajectory reports this pose: identity
    // rotation, with the translation in elements 12 to 14 of the column-major matrix.
    poseInput_.write(fixedPose, 0);
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    // The atomic arrays have no initialisers in the class, so they get their zeros here, before
    // the first tick reads them.
    storeAll(appliedForce_, zero, 3);
    storeAll(appliedTorque_, zero, 3);
}

HDerror SimulatedDevice::updateCalibration(HDint style) {
    if (settings_.failCalibration) return HD_CALIBRATION_FAILED;
    // The styles are bit masks, and sharing one bit with the configured style is enough.
    if ((style & settings_.calibrationStyle) == 0) return HD_INVALID_VALUE;
    calibrated_.store(true, std::memory_order_relaxed);
    return HD_SUCCESS;
}

HDenum SimulatedDevice::calibrationStatus() const {
    if (calibrated_.load(std::memory_order_relaxed)) return HD_CALIBRATION_OK;
    return (settings_.calibrationStyle & HD_CALIBRATION_ENCODER_RESET) != 0 ? HD_CALIBRATION_NEEDS_MANUAL_INPUT
                                                                             : HD_CALIBRATION_NEEDS_UPDATE;
}

HDerror SimulatedDevice::enable(HDenum capability) {
    switch (capability) {
        case HD_FORCE_OUTPUT: forceOutput_.store(true, std::memory_order_relaxed); return HD_SUCCESS;
        case HD_MAX_FORCE_CLAMPING: forceClamping_.store(true, std::memory_order_relaxed); return HD_SUCCESS;
        default: return HD_INVALID_ENUM;
    }
}

void SimulatedDevice::samplePose(float transform[16], int& buttons) const {
    if (trajectory_.numFrames() == 0) {
        poseInput_.read(transform, buttons);
        return;
    }
    const float* t = trajectory_.transform(trajectoryFrame_.load(std::memory_order_relaxed));
    for (int i = 0; i < 16; ++i) transform[i] = t[i];
    // Trajectory frames carry only a transform, so no button is ever reported as pressed during
    // playback.
    buttons = 0;
}

void SimulatedDevice::beginFrame() {
    // Frames nest: only the outermost begin samples the pose and clears the force and torque. An
    // inner frame therefore sees the same pose and keeps what has been set so far, and a frame
    // that sets nothing applies zero.
    if (frameDepth_++ > 0) return;
    samplePose(frameTransform_, frameButtons_);
    for (int i = 0; i < 3; ++i) frameForce_[i] = frameTorque_[i] = 0.0f;
}

void SimulatedDevice::endFrame() {
    // Calls must pair with beginFrame. In begin, begin, end, end, only the last end applies the
    // output.
    if (--frameDepth_ == 0) applyFrameOutput();
}

void SimulatedDevice::currentPose(float transform[16], int& buttons) const {
    if (!inFrame()) {
        samplePose(transform, buttons);
        return;
    }
    for (int i = 0; i < 16; ++i) transform[i] = frameTransform_[i];
    buttons = frameButtons_;
}

// Replaces the frame's force rather than adding to it, so the last call before the outermost
// endFrame wins.
void SimulatedDevice::setForce(const float force[3]) {
    for (int i = 0; i < 3; ++i) frameForce_[i] = force[i];
}

void SimulatedDevice::setTorque(const float torque[3]) {
    for (int i = 0; i < 3; ++i) frameTorque_[i] = torque[i];
}

void SimulatedDevice::applyFrameOutput() {
    float force[3] = {0.0f, 0.0f, 0.0f};
    float torque[3] = {0.0f, 0.0f, 0.0f};
    if (forceOutput_.load(std::memory_order_relaxed)) {
        float magnitude = std::sqrt(frameForce_[0] * frameForce_[0] + frameForce_[1] * frameForce_[1] +
                                    frameForce_[2] * frameForce_[2]);
        float scale = 1.0f;
        // One factor for all three axes keeps the direction. With maxForce 5, a force of (6, 8, 0)
        // has magnitude 10 and is scaled by 0.5 to (3, 4, 0). Torque is not clamped.
        if (forceClamping_.load(std::memory_order_relaxed) && magnitude > settings_.maxForce)
            scale = settings_.maxForce / magnitude;
        for (int i = 0; i < 3; ++i) force[i] = frameForce_[i] * scale;
        // A three-output device has no torque motors; its torque is dropped.
        if (settings_.outputDOF == 6)
            for (int i = 0; i < 3; ++i) torque[i] = frameTorque_[i];
    }
    // Also reached with force output off, when it stores zeros, so the output of an earlier frame
    // does not linger.
    storeAll(appliedForce_, force, 3);
    storeAll(appliedTorque_, torque, 3);
}

void SimulatedDevice::appliedOutput(float force[3], float torque[3]) const {
    loadAll(force, appliedForce_, 3);
    loadAll(torque, appliedTorque_, 3);
}

void SimulatedDevice::advanceTrajectory() {
    int n = trajectory_.numFrames();
    if (n == 0) return;
    // fetch_add returns the count before the increment, so the first tick plays frame 0. With 3
    // frames, looping gives 0, 1, 2, 0, while otherwise the last frame is held: 0, 1, 2, 2.
    long played = playedTicks_.fetch_add(1, std::memory_order_relaxed);
    long frame = settings_.loopTrajectory ? played % n : std::min<long>(played, n - 1);
    trajectoryFrame_.store(static_cast<int>(frame), std::memory_order_relaxed);
}

void SimulatedDevice::onTickStart(double periodSeconds, bool runsCallbacks) {
    // Must come before the callbacks, so that the frames they open sample this tick's pose.
    if (runsCallbacks) advanceTrajectory();
    float force[3], torque[3];
    appliedOutput(force, torque);
    thermal_.step(force, torque, periodSeconds);
    // Ticks count from 0 whether or not callbacks run: a setting of 5 raises the error on the
    // sixth tick, and -1 matches none.
    long tick = ticks_.fetch_add(1, std::memory_order_relaxed);
    // Raised on the scheduler thread, so the callbacks of this tick see it.
    if (tick == settings_.injectErrorAfterTicks) raiseHdError(settings_.injectedErrorCode, handle_);
}
