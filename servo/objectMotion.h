#pragma once
// Moving the simulated object by the coupling step, and the coupling
// spring's force and torque measured after the move.

#include "servo/rotation.h"

class HapticState;

// Applies step x (translation, rotation) to the object pose under
// objectPoseMutex; with three degrees of freedom the object takes the
// handle's orientation. A pending snap puts the object on the device pose.
void moveObject(HapticState& state, const float x[6], bool rotational, const Quaternion& qDevice);

// F_vc = k_vc (object - device); T_vc = k_rot vec(q_e), zero without
// rotations.
void couplingWrench(const HapticState& state, bool rotational, const Quaternion& qDevice, float force[3],
                    float torque[3]);
