#include <climits>

#include "servo/contactEvaluation.h"
#include "servo/pointEvaluation.h"

namespace {

// What one traversal reads: the switches of this tick and the buffers.
struct Walk {
    const TraversalNode* nodes;
    const int* children;
    int* queue;
    float* queueDistance;
    int* nextCheckTick;
    int tickCount;
    bool coherence;

    bool due(int node) const { return !coherence || nextCheckTick[node] <= tickCount; }

    // Children of the queued nodes head ... tail that this tick would
    // evaluate.
    int pendingChildren(int head, int tail) const {
        int pending = 0;
        for (int i = head; i <= tail; ++i) {
            const TraversalNode& n = nodes[queue[i]];
            if (!coherence) {
                pending += n.numChildren;
                continue;
            }
            for (int k = 0; k < n.numChildren; ++k) pending += due(children[n.firstChild + k]);
        }
        return pending;
    }
};

// A node clear of the surface by d cannot be reached before the object has
// moved d; capped so the tick count cannot overflow (and for a zero step).
int firstTickAfterClear(float d, float maxStepDisplacement, int tickCount) {
    const double ticks = static_cast<double>(d / maxStepDisplacement);
    const double room = static_cast<double>(INT_MAX - tickCount);
    return tickCount + static_cast<int>(ticks < room ? ticks : room);
}

// Copies this tick's lists for the display, each under its mutex.
void publishLists(TraversalBuffers& t, bool spheres, bool points, ContactMutexes mutexes) {
    if (spheres) {
        std::lock_guard<std::mutex> lock(mutexes.servo);
        std::copy_n(t.spherePoints.begin(), t.sphereCount, t.displaySpherePoints.begin());
        std::copy_n(t.sphereRadii.begin(), t.sphereCount, t.displaySphereRadii.begin());
        t.displaySphereCount = t.sphereCount;
    }
    if (points) {
        std::lock_guard<std::mutex> lock(mutexes.contactList);
        std::copy_n(t.evaluatedPoints.begin(), t.evaluatedCount, t.displayEvaluatedPoints.begin());
        std::copy_n(t.contactPoints.begin(), t.contactCount, t.displayContactPoints.begin());
        t.displayEvaluatedCount = t.evaluatedCount;
        t.displayContactCount = t.contactCount;
    }
}

}  // namespace

void traverseBDTree(const ContactScene& scene, const ContactSettings& settings, const ContactTick& tick,
                    TraversalBuffers& t, ReducedModelBuffers& reduced, ContactMutexes mutexes,
                    ContactResult& result) {
    std::lock_guard<std::mutex> treeLock(mutexes.tree);
    PointEvaluator evaluator(scene, settings, tick.objectRotation, tick.objectPosition, reduced, result);
    const Walk walk{t.tree.nodes.data(), t.tree.children.data(), t.queue.data(), t.queueDistance.data(),
                    t.nextCheckTick.data(), tick.tickCount,
                    settings.temporalCoherence.load(std::memory_order_relaxed) != 0};
    const bool graceful = settings.gracefulDegradation.load(std::memory_order_relaxed) != 0;
    const bool spheres = settings.displayBDTree.load(std::memory_order_relaxed) != 0;
    const bool lists = settings.collectContactLists.load(std::memory_order_relaxed) != 0;
    const int maxLevel = t.maxRenderedNodeLevel.load(std::memory_order_relaxed);
    int rendered = t.renderedLevel.load(std::memory_order_relaxed);
    const float* qAbs = reduced.qAbs.get();
    t.sphereCount = t.evaluatedCount = t.contactCount = 0;

    walk.queue[0] = 0;
    walk.queueDistance[0] = 0.0f;
    int head = -1, tail = 0, level = 0, expanded = 0, evaluated = 0;
    bool stopped = false;
    while (head != tail) {
        const int node = walk.queue[++head];
        const TraversalNode& parent = walk.nodes[node];
        const int L = parent.level;
        if (L > level) {
            // A level is taken whole or not at all; going deeper than last
            // tick must fit the smaller budget.
            level = L;
            if (L >= maxLevel) {
                rendered = maxLevel - 1;
                stopped = true;
                break;
            }
            if (!graceful) {
                rendered = maxLevel - 1;
            } else {
                const int allowed = L > rendered ? t.lowBudget : t.budget;
                if (evaluated + walk.pendingChildren(head, tail) > allowed) {
                    rendered = L - 1;
                    stopped = true;
                    break;
                }
                rendered = std::max(rendered, L);
            }
        }
        ++expanded;
        const float parentDistance = walk.queueDistance[head];
        for (int k = 0; k < parent.numChildren; ++k) {
            const int c = walk.children[parent.firstChild + k];
            if (!walk.due(c)) continue;
            ++evaluated;
            const TraversalNode& child = walk.nodes[c];
            const int p = child.centerPoint;
            // The first child below the root sits on its parent's point,
            // whose distance this tick already knows.
            const bool evaluatesPoint = k != 0 || L == 0;
            const float d = evaluatesPoint ? evaluator.evaluate<BoxRule::kFacesInside>(p) : parentDistance;
            const float R = child.restRadius + scene.radiusCoefficients->weightedSum(c, qAbs);
            if (R > d) {
                if (tail < t.budget) {
                    walk.queue[++tail] = c;
                    walk.queueDistance[tail] = d;
                }
                walk.nextCheckTick[c] = tick.tickCount + 1;
            } else {
                if (spheres) {
                    t.spherePoints[t.sphereCount] = p;
                    t.sphereRadii[t.sphereCount++] = R;
                }
                walk.nextCheckTick[c] = firstTickAfterClear(d, tick.maxStepDisplacement, tick.tickCount);
            }
            if (!evaluatesPoint) continue;
            if (d < 0) {
                evaluator.addContact(d);
                if (lists) t.contactPoints[t.contactCount++] = p;
            } else if (lists) {
                t.evaluatedPoints[t.evaluatedCount++] = p;
            }
        }
    }
    // Every branch pruned before a stop: the whole tree is resolved.
    if (!stopped) rendered = maxLevel - 1;
    t.renderedLevel.store(rendered, std::memory_order_relaxed);
    result.nodesExpanded = expanded;
    result.pointsEvaluated = result.childNodesEvaluated = evaluated;
    publishLists(t, spheres, lists, mutexes);
}
