#pragma once
// The point-shell object's reduced state as the servo keeps it: q in double
// (the copy the main thread reads under modalMutex) and in padded floats for
// the modal rows, |q| for the sphere bounds, the reduced contact forces and
// the force handed to the integrator. Allocated once by allocate(); nothing
// per tick.

#include <atomic>
#include <vector>

#include "servo/alignedFloats.h"

struct ReducedModelBuffers {
    // r modes; the float vectors hold PaddedModalMatrix::paddedLength(r)
    // entries (at least 4), the padding zero.
    void allocate(int r);

    // Asks the servo to return the integrator to rest before its next step,
    // so a reset from the main thread never overlaps a step.
    void requestReset() { resetRequested.store(true, std::memory_order_relaxed); }

    int r = 0;
    int paddedLength = 0;
    std::vector<double> q;       // guarded by modalMutex
    AlignedFloats qFloat;        // q, padded with zeros
    AlignedFloats qAbs;          // |q|, the weights of the radius bound
    AlignedFloats forceAccumulator;  // sum over contacts of U_p^T (-f_p), per unit stiffness
    std::vector<double> externalForce;  // compliance * k * forceAccumulator
    std::atomic<bool> resetRequested{false};
};
