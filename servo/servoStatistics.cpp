/*
 * Turns the tick's cumulative checkpoints into per-stage durations.
 */
#include "servo/servoStatistics.h"

void stageDurations(const ServoTiming& t, double seconds[6]) {
    constexpr auto kRelaxed = std::memory_order_relaxed;
    const double stamps[6] = {t.timeSetState.load(kRelaxed),    t.timeTraversal.load(kRelaxed),
                              t.timeEnvironmentStiffness.load(kRelaxed), t.timeDeformations.load(kRelaxed),
                              t.timeVC.load(kRelaxed),          t.schedulerStamp.mean.load(kRelaxed)};
    // The first stage counts from the tick's start; after it, stamps of 0.2 and 0.5 ms give 0.3
    // ms.
    seconds[0] = stamps[0];
    for (int i = 1; i < 6; i++) seconds[i] = stamps[i] - stamps[i - 1];
}
