/*
 * Clears the result and the reduced-force accumulator first, because both evaluations expect them
 * reset, then runs one of the two. Switching the tree on without an attached one still evaluates
 * every point.
 */
#include "servo/contactEvaluation.h"

#include <algorithm>

void evaluateContact(const ContactScene& scene, const ContactSettings& settings, const ContactTick& tick,
                     TraversalBuffers& traversal, ReducedModelBuffers& reduced, ContactMutexes mutexes,
                     ContactResult& result) {
    result.reset();
    std::fill(reduced.forceAccumulator.get(), reduced.forceAccumulator.get() + reduced.paddedLength, 0.0f);
    if (settings.useBDTree.load(std::memory_order_relaxed) && traversal.attached())
        traverseBDTree(scene, settings, tick, traversal, reduced, mutexes, result);
    else
        evaluateAllPoints(scene, settings, tick, reduced, result);
}
