/*
 * Checks whether the object has moved or turned further since the last recorded pose than the
 * per-tick step limits allow, and if so zeroes every point's next check tick. The current pose is
 * then recorded for the next call.
 */
#include "servo/temporalCoherence.h"

#include <algorithm>
#include <cmath>

#include "servo/contactEvaluation.h"

namespace {

// Room for the rounding of a step taken at exactly the limit.
constexpr double kMargin = 1.01;

bool jumped(const CoherencePose& last, const ContactTick& tick) {
    if (!last.valid || tick.maxStepDisplacement > last.maxStepDisplacement) return true;
    const double ticks = static_cast<double>(tick.tickCount) - last.tickCount;
    if (ticks < 0) return true;
    double moved = 0.0;
    for (int a = 0; a < 3; ++a) {
        const double d = static_cast<double>(tick.objectPosition[a]) - last.position[a];
        moved += d * d;
    }
    // The allowance grows with elapsed ticks: 3 ticks at a limit of 0.5 allow 1.515.
    const double allowed = kMargin * ticks * tick.maxStepDisplacement;
    if (std::sqrt(moved) > allowed) return true;
    // The angle between the two orientations, from the trace of Rlastᵀ R.
    double trace = 0.0;
    for (int k = 0; k < 9; ++k) trace += static_cast<double>(last.rotation[k]) * tick.objectRotation[k];
    const double allowedAngle = kMargin * ticks * tick.maxStepAngle;
    // Two orientations never differ by more than pi, and past it the cosine would rise again.
    if (allowedAngle >= 3.141592653589793) return false;
    // Cosine falls as the angle grows, so a smaller cosine means a larger turn.
    return (trace - 1.0) / 2.0 < std::cos(allowedAngle);
}

}  // namespace

void resetCoherenceAfterJump(TraversalBuffers& t, const ContactTick& tick) {
    CoherencePose& last = t.lastTraversal;
    // Must run before the copies below overwrite the old pose.
    if (jumped(last, tick)) std::fill(t.nextCheckTick.begin(), t.nextCheckTick.end(), 0);
    std::copy(tick.objectPosition, tick.objectPosition + 3, last.position);
    std::copy(tick.objectRotation, tick.objectRotation + 9, last.rotation);
    last.tickCount = tick.tickCount;
    last.maxStepDisplacement = tick.maxStepDisplacement;
    last.valid = true;
}
