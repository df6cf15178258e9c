#include <climits>

#include "servo/contactEvaluation.h"
#include "servo/pointEvaluation.h"
#include "servo/temporalCoherence.h"

namespace {

// The pieces of one traversal that the node expansion shares.
struct Walk {
    const TraversalTree& tree;
    const BDTreeRadiusCoefficients& radius;
    int* queue;
    float* queueDistance;
    int* nextCheckTick;
    int tickCount;
    bool coherence;

    bool due(int node) const { return !coherence || nextCheckTick[node] <= tickCount; }

    // Whether the queued nodes head ... tail have more than `allowed`
    // children that this tick would evaluate. Counting stops once they do:
    // a level that does not fit is often far larger than the budget.
    bool moreChildrenThan(int allowed, int head, int tail) const {
        int pending = 0;
        for (int i = head; i <= tail && pending <= allowed; ++i) {
            const TraversalNode& n = tree.nodes[queue[i]];
            if (!coherence) {
                pending += n.numChildren;
                continue;
            }
            for (int k = 0; k < n.numChildren; ++k) pending += due(tree.children[n.firstChild + k]);
        }
        return pending > allowed;
    }

    // Starts fetching what expanding `node` will read first: its children's
    // records, point blocks and radius coefficients.
    void prefetchChildren(int node) const {
        const TraversalNode& n = tree.nodes[node];
        const int* children = &tree.children[n.firstChild];
        for (int k = 0; k < n.numChildren; ++k) {
            const TraversalNode& child = tree.nodes[children[k]];
            __builtin_prefetch(&child);
            __builtin_prefetch(radius.coefficients() + static_cast<std::size_t>(children[k]) * radius.r());
            if (child.pointBlock < 0) continue;
            const char* block = reinterpret_cast<const char*>(tree.block(child.pointBlock));
            for (int byte = 0; byte < tree.blockStride * 4; byte += 64) __builtin_prefetch(block + byte);
        }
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

// Evaluates the due children of one node and queues those whose sphere may
// reach the surface. Children go in batches: all of a batch are placed
// (modal rows, transform) and their field values requested before the
// first distance is read, so their memory waits overlap.
class NodeExpansion {
public:
    NodeExpansion(const Walk& walk, TraversalBuffers& t, PointEvaluator& evaluator, const ContactSettings& settings,
                  const ContactTick& tick, const float* qAbs)
        : walk_(walk),
          t_(t),
          evaluator_(evaluator),
          tick_(tick),
          qAbs_(qAbs),
          spheres_(settings.displayBDTree.load(std::memory_order_relaxed) != 0),
          lists_(settings.collectContactLists.load(std::memory_order_relaxed) != 0) {}

    bool spheres() const { return spheres_; }
    bool lists() const { return lists_; }

    // Returns the number of children evaluated; tail grows with the queue.
    int expand(const TraversalNode& parent, float parentDistance, int& tail) {
        int evaluated = 0;
        for (int k0 = 0; k0 < parent.numChildren; k0 += kBatch) {
            const int n = placeBatch(parent, k0, std::min(kBatch, parent.numChildren - k0));
            for (int i = 0; i < n; ++i) finish(batch_[i], parentDistance, tail);
            evaluated += n;
        }
        return evaluated;
    }

private:
    static constexpr int kBatch = 16;

    struct Child {
        int node;
        bool evaluatesPoint;
        PointEvaluator::Placed placed;
    };

    int placeBatch(const TraversalNode& parent, int k0, int count) {
        int n = 0;
        for (int k = k0; k < k0 + count; ++k) {
            const int c = walk_.tree.children[parent.firstChild + k];
            if (!walk_.due(c)) continue;
            Child& child = batch_[n++];
            const TraversalNode& node = walk_.tree.nodes[c];
            child.node = c;
            // The first child below the root sits on its parent's point,
            // whose distance this tick already knows.
            child.evaluatesPoint = node.pointBlock >= 0;
            if (!child.evaluatesPoint) continue;
            const float* block = walk_.tree.block(node.pointBlock);
            evaluator_.place(node.centerPoint, block, block + walk_.tree.blockStride - 4, child.placed);
            evaluator_.prefetch(child.placed);
        }
        return n;
    }

    void finish(const Child& child, float parentDistance, int& tail) {
        const int c = child.node;
        const TraversalNode& node = walk_.tree.nodes[c];
        const float d =
            child.evaluatesPoint ? evaluator_.distance<BoxRule::kFacesInside>(child.placed) : parentDistance;
        // The deformation only grows a sphere, so one whose rest radius
        // already reaches past d is kept without summing its bound.
        const bool reaches = d < node.restRadius || node.restRadius + walk_.radius.weightedSum(c, qAbs_) > d;
        if (reaches) {
            if (tail < t_.budget) {
                walk_.queue[++tail] = c;
                walk_.queueDistance[tail] = d;
            }
            walk_.nextCheckTick[c] = tick_.tickCount + 1;
        } else {
            if (spheres_) {
                t_.spherePoints[t_.sphereCount] = node.centerPoint;
                t_.sphereRadii[t_.sphereCount++] = node.restRadius + walk_.radius.weightedSum(c, qAbs_);
            }
            walk_.nextCheckTick[c] = firstTickAfterClear(d, tick_.maxStepDisplacement, tick_.tickCount);
        }
        if (!child.evaluatesPoint) return;
        if (d < 0) {
            evaluator_.addContact(child.placed, d);
            if (lists_) t_.contactPoints[t_.contactCount++] = node.centerPoint;
        } else if (lists_) {
            t_.evaluatedPoints[t_.evaluatedCount++] = node.centerPoint;
        }
    }

    const Walk& walk_;
    TraversalBuffers& t_;
    PointEvaluator& evaluator_;
    const ContactTick& tick_;
    const float* qAbs_;
    bool spheres_;
    bool lists_;
    Child batch_[kBatch];
};

}  // namespace

void traverseBDTree(const ContactScene& scene, const ContactSettings& settings, const ContactTick& tick,
                    TraversalBuffers& t, ReducedModelBuffers& reduced, ContactMutexes mutexes,
                    ContactResult& result) {
    std::lock_guard<std::mutex> treeLock(mutexes.tree);
    resetCoherenceAfterJump(t, tick);
    PointEvaluator evaluator(scene, settings, tick.objectRotation, tick.objectPosition, reduced, result);
    evaluator.pushDeformableField();
    const Walk walk{t.tree,         *scene.radiusCoefficients, t.queue.data(), t.queueDistance.data(),
                    t.nextCheckTick.data(), tick.tickCount,
                    settings.temporalCoherence.load(std::memory_order_relaxed) != 0};
    NodeExpansion expansion(walk, t, evaluator, settings, tick, reduced.qAbs.get());
    const bool graceful = settings.gracefulDegradation.load(std::memory_order_relaxed) != 0;
    const int maxLevel = t.maxRenderedNodeLevel.load(std::memory_order_relaxed);
    int rendered = t.renderedLevel.load(std::memory_order_relaxed);
    t.sphereCount = t.evaluatedCount = t.contactCount = 0;

    walk.queue[0] = 0;
    walk.queueDistance[0] = 0.0f;
    int head = -1, tail = 0, level = 0, expanded = 0, evaluated = 0;
    bool stopped = false;
    while (head != tail) {
        const int node = walk.queue[++head];
        const TraversalNode& parent = t.tree.nodes[node];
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
                if (walk.moreChildrenThan(allowed - evaluated, head, tail)) {
                    rendered = L - 1;
                    stopped = true;
                    break;
                }
                rendered = std::max(rendered, L);
            }
        }
        ++expanded;
        if (head < tail) walk.prefetchChildren(walk.queue[head + 1]);
        evaluated += expansion.expand(parent, walk.queueDistance[head], tail);
    }
    // Every branch pruned before a stop: the whole tree is resolved.
    if (!stopped) rendered = maxLevel - 1;
    t.renderedLevel.store(rendered, std::memory_order_relaxed);
    result.nodesExpanded = expanded;
    result.pointsEvaluated = result.childNodesEvaluated = evaluated;
    publishLists(t, expansion.spheres(), expansion.lists(), mutexes);
}
