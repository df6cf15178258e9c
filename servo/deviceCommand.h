#pragma once
// The coupling wrench turned into what the device is sent: mapped back from
// the scene, scaled to device units, limited to a safe force, switched by
// the enable switches.

class HapticState;

struct DeviceCommand {
    float force[3];   // N, after the safety limit, before the enable switches
    float torque[3];  // mNm, before the enable switches
    float sentForce[3];
    float sentTorque[3];
};

// Steps 18 to 23 of the tick: F_vc and T_vc in scene coordinates. A force of
// 8.5 N or more while forces are rendered prints the maximum-force message;
// with the safety switch on it ends the process with status 1 (after
// writing a running recording), otherwise it is scaled to 8.49 N. A force or
// torque with a non-finite component becomes zero output, reported once, and
// ends the process like the limit when the safety switch is on.
DeviceCommand commandDevice(HapticState& state, const float forceVc[3], const float torqueVc[3], bool rotational,
                            bool replaying);

// The factor of the torque's x and y components on the device.
inline constexpr float kTorqueAxisFactor = 3.029f;
inline constexpr double kMaxDeviceForce = 8.5;
inline constexpr double kClampedDeviceForce = 8.49;
