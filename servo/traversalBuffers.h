#pragma once
// The per-tick working buffers of the BD-Tree traversal and the lists it
// hands to the display. Everything here is guarded by the state's treeMutex
// except the atomics (read by the display, set by the control panel) and the
// display copies (servoMutex for the spheres, contactListMutex for the point
// lists). Nothing is allocated per tick.

#include <atomic>
#include <vector>

#include "servo/traversalTree.h"

struct ContactScene;

// The object's pose at the last traversal (temporalCoherence.h).
struct CoherencePose {
    bool valid = false;
    float position[3] = {};
    float rotation[9] = {};
    int tickCount = 0;
    float maxStepDisplacement = 0.0f;
};

struct TraversalBuffers {
    // Lays the tree and the point shell out for the traversal (scene.tree,
    // radiusCoefficients, modes, restPositions and numPoints must be set),
    // sizes the per-node and list arrays and sets maxRenderedNodeLevel to the
    // tree's levels minus 1. The budget is 0 until setMaxNumProcessedNodes.
    // The traversal indexes the point shell with the tree's centre points
    // and the radius coefficients with node and mode numbers, so a tree for
    // another point count, or a radius-correction file for other modes or
    // another tree (one left from an earlier scene), is refused with a
    // message and exit status 1.
    void attach(const ContactScene& scene);
    bool attached() const { return !tree.nodes.empty(); }

    // Without an attached tree prints "Error: cannot set the max number of
    // processing nodes while the tree is not initialized (tree pointer is
    // NULL).\n" and returns; a lowRatio above 1.000001 or below 0 prints
    // "Error: invalid maxNumProcessedNodesLowRatio (%G).\n" and exits with
    // status 1. Otherwise budget = min(n, node count), lowBudget =
    // int(budget * lowRatio), and the queue is re-allocated at budget + 1.
    // The caller holds treeMutex (the servo must not be traversing).
    void setMaxNumProcessedNodes(int n, double lowRatio);

    // Control-panel setters. Levels past the tree are clamped to its levels
    // minus 1 and below 0 to 0; switching graceful degradation on restarts
    // the level of detail from the root level.
    void setMaxRenderedNodeLevel(int level);
    void restartLevelOfDetail() { renderedLevel.store(0, std::memory_order_relaxed); }

    TraversalTree tree;
    int budget = 0;     // child evaluations per tick
    int lowBudget = 0;  // for descending below renderedLevel
    std::atomic<int> maxRenderedNodeLevel{0};
    // Deepest level completed by the last traversal; kept between ticks.
    std::atomic<int> renderedLevel{0};

    std::vector<int> queue;            // budget + 1 node indices, breadth-first
    std::vector<float> queueDistance;  // distance of each queued node's centre point
    std::vector<int> nextCheckTick;    // per node: first tick it is evaluated again
    CoherencePose lastTraversal;

    // Pruned spheres of this tick (centre point, radius), collected with
    // displayBDTree. At most one entry per node and tick, so sized by the
    // node count.
    std::vector<int> spherePoints;
    std::vector<float> sphereRadii;
    int sphereCount = 0;
    // The display's copy, written under servoMutex.
    std::vector<int> displaySpherePoints;
    std::vector<float> displaySphereRadii;
    int displaySphereCount = 0;

    // Point indices evaluated and in contact this tick, collected with
    // collectContactLists; a point is evaluated at most once per tick, so
    // both are sized by the number of nodes.
    std::vector<int> evaluatedPoints, contactPoints;
    int evaluatedCount = 0, contactCount = 0;
    // The display's copies, written under contactListMutex.
    std::vector<int> displayEvaluatedPoints, displayContactPoints;
    int displayEvaluatedCount = 0, displayContactCount = 0;
};
