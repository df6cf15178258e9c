/*
 * Prepares the traversal's working memory in two stages. attach checks that tree, radius
 * coefficients and scene agree, builds the flat tree and sizes the lists by its node count,
 * leaving a budget of 0. setMaxNumProcessedNodes then sets the budget and the matching queue, so
 * it has to follow each attach.
 */
#include "servo/traversalBuffers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "geometry/bdTree.h"
#include "geometry/bdTreeRadiusCoefficients.h"
#include "servo/contactScene.h"

namespace {

void checkTreeMatchesOrExit(const BDTree& tree, const BDTreeRadiusCoefficients& radius, int numModes, int numPoints) {
    const int numNodes = static_cast<int>(tree.nodes().size());
    if (tree.numPoints() != numPoints) {
        std::printf("Error: the BD-Tree is built on %d points, the point shell has %d.\n", tree.numPoints(), numPoints);
        std::exit(1);
    }
    if (radius.r() != numModes || radius.numNodes() != numNodes) {
        std::printf(
            "Error: the BD-Tree radius correction file holds %d modes and %d nodes, the scene has %d modes and %d "
            "nodes. Delete the file to have it generated again.\n",
            radius.r(), radius.numNodes(), numModes, numNodes);
        std::exit(1);
    }
}

}  // namespace

void TraversalBuffers::attach(const ContactScene& scene) {
    checkTreeMatchesOrExit(*scene.tree, *scene.radiusCoefficients, scene.modes->numModes(), scene.numPoints);
    // Has to come before the sizing below, which takes the node count from the tree built here.
    tree.build(scene);
    const std::size_t numNodes = tree.nodes.size();
    nextCheckTick.assign(numNodes, 0);
    // A default pose is marked not valid, so a pose recorded with an earlier tree does not carry
    // over.
    lastTraversal = CoherencePose{};
    for (auto* list : {&spherePoints, &displaySpherePoints, &evaluatedPoints, &contactPoints, &displayEvaluatedPoints,
                       &displayContactPoints})
        list->assign(numNodes, 0);
    sphereRadii.assign(numNodes, 0.0f);
    displaySphereRadii.assign(numNodes, 0.0f);
    sphereCount = displaySphereCount = evaluatedCount = contactCount = 0;
    displayEvaluatedCount = displayContactCount = 0;
    // Budget 0 until set: the root's children only, never past the queue.
    budget = lowBudget = 0;
    queue.assign(1, 0);
    queueDistance.assign(1, 0.0f);
    maxRenderedNodeLevel.store(tree.numLevels - 1, std::memory_order_relaxed);
    renderedLevel.store(0, std::memory_order_relaxed);
}

void TraversalBuffers::setMaxNumProcessedNodes(int n, double lowRatio) {
    if (!attached()) {
        std::printf(
            "Error: cannot set the max number of processing nodes while the tree is not initialized (tree pointer is "
            "NULL).\n");
        return;
    }
    // A ratio computed as 1 can come out slightly larger, so the upper limit leaves room for
    // rounding.
    if (lowRatio > 1.000001 || lowRatio < 0) {
        std::printf("Error: invalid maxNumProcessedNodesLowRatio (%G).\n", lowRatio);
        std::exit(1);
    }
    // With 1200 nodes, n = 5000 and a ratio of 0.25, budget becomes 1200, lowBudget 300 and the
    // queue 1201 entries. A negative n gives a budget of 0.
    budget = std::max(0, std::min(n, static_cast<int>(tree.nodes.size())));
    lowBudget = static_cast<int>(budget * lowRatio);
    queue.assign(budget + 1, 0);
    queueDistance.assign(budget + 1, 0.0f);
}

void TraversalBuffers::setMaxRenderedNodeLevel(int level) {
    // Without a tree numLevels is 0; the inner max then keeps the upper bound at 0 instead of -1,
    // since std::clamp needs its bounds in order.
    maxRenderedNodeLevel.store(std::clamp(level, 0, std::max(0, tree.numLevels - 1)), std::memory_order_relaxed);
}
