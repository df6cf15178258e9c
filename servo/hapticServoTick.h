#pragma once
// One servo tick: timing, the device frame, workspace indexing, the mapped
// pose, contact, the deformable step, the virtual coupling, the device
// output with its safety limit and temperature ramp, the statistics and the
// buffer run, in that fixed order. Runs on the scheduler thread, allocates
// nothing, takes only the state's named mutexes.

class HapticState;

void hapticServoTick(HapticState& state);

// The form the scheduler binds (bindServoTick): state is a HapticState.
void hapticServoTickCallback(void* state);
