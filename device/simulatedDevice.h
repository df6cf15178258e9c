#pragma once
// The simulated haptic device behind our device API: its pose comes from a
// trajectory or from the graphics window's input, forces and torques set
// during a frame are applied when the frame ends, and the applied output
// heats the motors. The frame state belongs to the thread that runs the
// frames (the scheduler thread, or any thread while the scheduler is
// stopped); the applied output and the temperatures may be read anywhere.
// A trajectory plays one frame per tick that runs callbacks, from its first
// frame: the servo, scheduled just after the scheduler started, sees them all.

#include <atomic>

#include "device/hdApi.h"
#include "device/motorThermalModel.h"
#include "device/poseInput.h"
#include "device/scheduler.h"
#include "device/simulatedDeviceSettings.h"
#include "device/trajectory.h"

class SimulatedDevice final : public SchedulerClient {
public:
    SimulatedDevice(HHD handle, const SimulatedDeviceSettings& settings, Trajectory trajectory);

    HHD handle() const { return handle_; }
    const SimulatedDeviceSettings& settings() const { return settings_; }

    // Returns the error to raise, or HD_SUCCESS.
    HDerror updateCalibration(HDint style);
    HDenum calibrationStatus() const;
    HDerror enable(HDenum capability);

    void beginFrame();
    void endFrame();
    bool inFrame() const { return frameDepth_ > 0; }
    // Inside a frame the pose sampled when it began, outside the pose now.
    void currentPose(float transform[16], int& buttons) const;
    void setForce(const float force[3]);
    void setTorque(const float torque[3]);

    PoseInput& poseInput() { return poseInput_; }
    void appliedOutput(float force[3], float torque[3]) const;
    void motorTemperatures(float out[6]) const { thermal_.temperatures(out); }

    void onTickStart(double periodSeconds, bool runsCallbacks) override;

private:
    void samplePose(float transform[16], int& buttons) const;
    void applyFrameOutput();
    void advanceTrajectory();

    const HHD handle_;
    const SimulatedDeviceSettings settings_;
    const Trajectory trajectory_;
    PoseInput poseInput_;
    MotorThermalModel thermal_;

    std::atomic<bool> calibrated_;
    std::atomic<bool> forceOutput_{false};
    std::atomic<bool> forceClamping_{false};

    std::atomic<long> ticks_{0};
    std::atomic<long> playedTicks_{0};  // ticks that ran callbacks
    std::atomic<int> trajectoryFrame_{0};

    int frameDepth_ = 0;
    float frameTransform_[16] = {};
    int frameButtons_ = 0;
    float frameForce_[3] = {};
    float frameTorque_[3] = {};

    std::atomic<float> appliedForce_[3];
    std::atomic<float> appliedTorque_[3];
};
