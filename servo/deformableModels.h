#pragma once
// The servo tick's steps for the deformable models: the deformable
// distance field's update before contact, and one step of each reduced
// model after it. Both allocate nothing.

class HapticState;

// Deforms the field's proxies with its q2 (rest shape while the field is
// off) and clears its reduced-force accumulator; nothing without a field.
void updateDeformableDistanceField(HapticState& state);

// k: this tick's contact stiffness. Steps the point-shell object's model,
// then the field's (with its own compliance; "Error: implicit Newmark
// integrator (deformable distance field, r=%d) returned a non-zero exit
// status.\n" and status 1 on a failed step). A model switched off keeps
// its q at zero.
void stepDeformableModels(HapticState& state, float k);
