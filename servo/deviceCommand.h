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

// The coupling's force F_vc and torque T_vc, in scene coordinates, mapped
// back to the device with the tick's camera map (state.tickMap), limited,
// ramped for the motors' temperature and sent. A force of
// tuning::kMaxDeviceForceN or more while forces are rendered prints the
// maximum-force message; with the safety switch on it ends the process with
// status 1 (after writing a running recording), otherwise it is scaled to
// tuning::kClampedDeviceForceN. A force or torque with a non-finite
// component becomes zero output, reported once, and ends the process like
// the limit when the safety switch is on.
DeviceCommand commandDevice(HapticState& state, const float forceVc[3], const float torqueVc[3], bool rotational,
                            bool replaying);

