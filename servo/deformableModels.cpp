/*
 * Brackets the contact stage: the field is deformed and its accumulator cleared before it, and the
 * gathered forces become new coordinates after it, which the next tick's update reads.
 */
#include "servo/deformableModels.h"

#include <algorithm>
#include <chrono>

#include "servo/hapticState.h"

namespace {
using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }
}  // namespace

void updateDeformableDistanceField(HapticState& s) {
    DeformableDistanceField* field = s.deformableField.get();
    if (field == nullptr) return;
    const Clock::time_point start = Clock::now();
    field->update(s.switches.deformableDistanceFieldEnabled.load(std::memory_order_relaxed) != 0, s.servoMutex);
    // Contact only adds to the accumulator, so without this the previous ticks' forces would be
    // applied again.
    std::fill_n(field->model.forceAccumulator.get(), field->model.paddedLength, 0.0f);
    field->updateSeconds.store(secondsSince(start), std::memory_order_relaxed);
}

void stepDeformableModels(HapticState& s, float k) {
    if (s.integrator != nullptr) stepDeformableModel(s.reduced, *s.integrator, s.deformable, k, s.modalMutex);
    DeformableDistanceField* field = s.deformableField.get();
    if (field == nullptr || field->integrator == nullptr) return;
    const Clock::time_point start = Clock::now();
    // Uses the switch value update() took this tick, so a change in mid-tick cannot step a field
    // whose proxies stayed at rest.
    stepReducedModel(field->model, *field->integrator, field->compliance.load(std::memory_order_relaxed),
                     field->enabled(), k, s.modalMutex, "deformable distance field, ");
    field->stepSeconds.store(secondsSince(start), std::memory_order_relaxed);
}
