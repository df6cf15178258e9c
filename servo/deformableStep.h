#pragma once
// One step of the point-shell object's reduced model per servo tick, driven
// by this tick's contact forces. The deformation it computes shapes the next
// tick's contact.

#include <atomic>
#include <mutex>

#include "servo/reducedModelBuffers.h"

class ReducedNewmarkSolver;

// Set by the control panel while the servo runs.
struct DeformableSettings {
    std::atomic<float> compliance{1.0f};       // deformableObjectCompliance, >= 0
    std::atomic<int> deformationsEnabled{1};  // off: q stays zero
};

// k is the contact stiffness of this tick (applyContactStiffness).
// externalForce = compliance * k * forceAccumulator. A pending reset returns
// the integrator to rest first. With deformations enabled: one Newmark step
// (a failure prints "Error: implicit Newmark integrator (r=%d) returned a
// non-zero exit status.\n" and exits with status 1), then q is copied from
// the integrator under modalMutex and qFloat, qAbs follow. Disabled: q is
// zeroed under modalMutex, qFloat and qAbs without it. Allocates nothing.
// qFloat and qAbs are the servo's own: other threads copy q instead.
void stepDeformableModel(ReducedModelBuffers& buffers, ReducedNewmarkSolver& integrator,
                         const DeformableSettings& settings, float k, std::mutex& modalMutex);

// The same step for any reduced model with its own compliance and switch;
// modelName goes before "r=" in the failure message ("" for the point-shell
// object, "deformable distance field, " for the held object's field).
void stepReducedModel(ReducedModelBuffers& buffers, ReducedNewmarkSolver& integrator, float compliance,
                      bool enabled, float k, std::mutex& modalMutex, const char* modelName);
