/*
 * Turns the forces gathered during contact into the next modal coordinates. stepDeformableModel
 * reads its settings and hands over to stepReducedModel, which scales the forces, serves a pending
 * reset and then either zeroes the coordinates or takes one integrator step. The double
 * coordinates are published under the mutex; the float copies follow from them for the servo.
 */
#include "servo/deformableStep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "reduced/reducedNewmarkSolver.h"

namespace {

// q under the lock as well: the main thread copies it out under modalMutex,
// and an unlocked write beside that copy would be a data race.
void zeroDeformation(ReducedModelBuffers& b, std::mutex& modalMutex) {
    {
        std::lock_guard<std::mutex> lock(modalMutex);
        std::fill(b.q.begin(), b.q.end(), 0.0);
    }
    std::fill(b.qFloat.get(), b.qFloat.get() + b.paddedLength, 0.0f);
    std::fill(b.qAbs.get(), b.qAbs.get() + b.paddedLength, 0.0f);
}

}  // namespace

void stepDeformableModel(ReducedModelBuffers& b, ReducedNewmarkSolver& integrator, const DeformableSettings& settings,
                         float k, std::mutex& modalMutex) {
    stepReducedModel(b, integrator, settings.compliance.load(std::memory_order_relaxed),
                     settings.deformationsEnabled.load(std::memory_order_relaxed) != 0, k, modalMutex, "");
}

void stepReducedModel(ReducedModelBuffers& b, ReducedNewmarkSolver& integrator, float compliance, bool enabled,
                      float k, std::mutex& modalMutex, const char* modelName) {
    const float scale = compliance * k;
    // With compliance 0.5 and k 0.4 the scale is 0.2, so an accumulated 10 becomes 2.
    for (int j = 0; j < b.r; ++j) b.externalForce[j] = static_cast<double>(scale * b.forceAccumulator[j]);
    // The exchange takes the request and clears it in one step. It comes before the enabled test
    // so that a reset requested while switching a model off still reaches the integrator.
    if (b.resetRequested.exchange(false, std::memory_order_relaxed)) integrator.returnToRest();
    if (!enabled || b.r == 0) {
        zeroDeformation(b, modalMutex);
        return;
    }
    integrator.applyExternalForces(b.externalForce.data());
    if (integrator.advanceTimestep() != 0) {
        std::printf("Error: implicit Newmark integrator (%sr=%d) returned a non-zero exit status.\n", modelName, b.r);
        std::exit(1);
    }
    {
        std::lock_guard<std::mutex> lock(modalMutex);
        std::copy(integrator.q(), integrator.q() + b.r, b.q.begin());
    }
    for (int j = 0; j < b.r; ++j) {
        b.qFloat[j] = static_cast<float>(b.q[j]);
        b.qAbs[j] = std::fabs(b.qFloat[j]);
    }
}
