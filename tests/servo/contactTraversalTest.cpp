// The time-critical BD-Tree traversal: budgets and graceful degradation,
// the level cut, temporal coherence, the first-child reuse and the lists for
// the display.

#include <gtest/gtest.h>

#include <cmath>

#include "contactFixture.h"

namespace {

using treeFixtures::Tree;

// Levels 1 to 4: 50 chains of one node per level (each on its own point);
// every level-4 node has `fanOut` children (the first on its own point) and
// every level-5 node one child on its own point. All points are clear of
// the surface but inside every sphere, so every evaluated child is queued.
Tree chainTree(int fanOut) {
    Tree t;
    t.nodes.push_back({0, 0, 100.0, -1, {}});
    std::vector<int> previous(1, 0);
    for (int level = 1; level <= 4; ++level) {
        std::vector<int> current;
        for (int chain = 0; chain < 50; ++chain) {
            const int parent = level == 1 ? 0 : previous[chain];
            current.push_back(static_cast<int>(t.nodes.size()));
            t.nodes[parent].children.push_back(current.back());
            t.nodes.push_back({level, chain, 100.0, parent, {}});
        }
        previous = current;
    }
    int nextPoint = 50;
    std::vector<int> level5;
    for (int chain = 0; chain < 50; ++chain)
        for (int k = 0; k < fanOut; ++k) {
            const int parent = previous[chain];
            level5.push_back(static_cast<int>(t.nodes.size()));
            t.nodes[parent].children.push_back(level5.back());
            t.nodes.push_back({5, k == 0 ? t.nodes[parent].centerPoint : nextPoint++, 100.0, parent, {}});
        }
    for (int parent : level5) {
        t.nodes[parent].children.push_back(static_cast<int>(t.nodes.size()));
        t.nodes.push_back({6, t.nodes[parent].centerPoint, 100.0, parent, {}});
    }
    t.numPoints = nextPoint;
    t.nodesPerLevel = {1, 50, 50, 50, 50, 50 * fanOut, 50 * fanOut};
    return t;
}

std::vector<std::array<float, 3>> clearPoints(int n) { return std::vector<std::array<float, 3>>(n, {0, 0, 0.5f}); }

// Budget 1000, low budget 850. 200 children are evaluated before the first
// level-4 node is taken; level 4 has 600 (fan-out 12) or 700 (14) children.
TEST(ContactTraversal, GracefulDegradationTakesWholeLevelsWithinTheBudget) {
    struct Case {
        const char* name;
        int fanOut;
        int renderedBefore;
        int renderedAfter;
        int evaluated;
        int expanded;
    };
    const Case cases[] = {
        // 200 + 600 <= 850: level 4 entered; level 5 then needs 600 more.
        {"600 pending from level 3", 12, 3, 4, 800, 201},
        // 200 + 700 > 850: stop before level 4.
        {"700 pending from level 3", 14, 3, 3, 200, 151},
        // Level 4 already rendered: the full budget, 900 <= 1000.
        {"700 pending from level 4", 14, 4, 4, 900, 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Tree t = chainTree(c.fanOut);
        ContactFixture f(clearPoints(t.numPoints));
        f.attachTree(t, 1000, 0.85);
        ASSERT_EQ(f.traversal.budget, 1000);
        ASSERT_EQ(f.traversal.lowBudget, 850);
        f.traversal.renderedLevel = c.renderedBefore;
        const ContactResult& r = f.evaluate();
        EXPECT_EQ(f.traversal.renderedLevel, c.renderedAfter);
        EXPECT_EQ(r.pointsEvaluated, c.evaluated);
        EXPECT_EQ(r.childNodesEvaluated, c.evaluated);
        EXPECT_EQ(r.nodesExpanded, c.expanded);
    }
}

// Without graceful degradation the traversal goes down to the level cut or
// until the queue runs out; children past the queue's capacity are dropped.
TEST(ContactTraversal, WithoutGracefulDegradationDescendsToTheLevelCut) {
    struct Case {
        const char* name;
        int budget;
        int maxRenderedLevel;
        int evaluated;
        int renderedAfter;
    };
    const Case cases[] = {
        // Levels 1 to 6 evaluated (the level-6 children of level 5 too,
        // though only 200 of them fit the queue); level 6 is not expanded.
        {"whole tree to the cut", 1000, 6, 50 * 4 + 600 + 600, 5},
        {"cut at level 2", 1000, 2, 100, 1},
        // The queue holds 10 nodes below the root: all 50 level-1 children
        // are evaluated, then only the 10 queued chains go on.
        {"queue of 10", 10, 6, 60, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Tree t = chainTree(12);
        ContactFixture f(clearPoints(t.numPoints));
        f.attachTree(t, c.budget, 0.85);
        f.settings.gracefulDegradation = 0;
        f.traversal.setMaxRenderedNodeLevel(c.maxRenderedLevel);
        const ContactResult& r = f.evaluate();
        EXPECT_EQ(r.pointsEvaluated, c.evaluated);
        EXPECT_EQ(f.traversal.renderedLevel, c.renderedAfter);
    }
}

// Two points 5/64 above the surface with zero radius are pruned; at 1/64
// per tick they cannot be reached for 5 ticks. (Binary fractions, so the
// interpolated distance divides to exactly 5.)
TEST(ContactTraversal, TemporalCoherenceSkipsPrunedNodesUntilTheyCouldBeReached) {
    for (int coherence : {1, 0}) {
        SCOPED_TRACE(coherence);
        ContactFixture f({{0, 0, 0.078125f}, {0.1f, 0, 0.078125f}});
        f.attachTree(flatTree(2), 100, 1.0);
        f.tick.maxStepDisplacement = 0.015625f;
        f.settings.temporalCoherence = coherence;
        for (int tick = 1; tick <= 12; ++tick) {
            f.tick.tickCount = tick;
            const bool due = !coherence || tick == 1 || tick == 6 || tick == 11;
            EXPECT_EQ(f.evaluate().pointsEvaluated, due ? 2 : 0) << "tick " << tick;
            const int lastEvaluated = coherence ? (tick - 1) / 5 * 5 + 1 : tick;
            EXPECT_EQ(f.traversal.nextCheckTick[1], lastEvaluated + 5) << tick;
        }
    }
}

// The same two points, skipped after tick 1 until tick 6; at tick 2 the
// object jumps so that they are in contact (a snap, a turn, or a translation
// made over a gap of ticks). Coherence must not keep skipping them.
TEST(ContactTraversal, JumpBeyondTheStepLimitsEndsTheSkips) {
    struct Case {
        const char* name;
        int tick;
        std::array<float, 3> position;
        float turn;  // about y, rad
        float step;  // the step limit at the second traversal
        int contacts;
    };
    const Case cases[] = {
        {"translation of a snap", 2, {0, 0, 0.1f}, 0.0f, 0.015625f, 2},
        // Turned by -0.9 rad about y, only the point at x = 0.1 is inside.
        {"turn of a snap", 2, {0, 0, 0}, -0.9f, 0.015625f, 1},
        // Two steps in one tick after a gap of one: 0.03125 > 0.015625.
        {"two steps over one tick", 2, {0, 0, 0.03125f}, 0.0f, 0.015625f, 0},
        // A raised step limit: the skips were counted with a smaller one.
        {"step limit raised", 2, {0, 0, 0.0f}, 0.0f, 0.03125f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactFixture f({{0, 0, 0.078125f}, {0.1f, 0, 0.078125f}});
        f.attachTree(flatTree(2), 100, 1.0);
        f.tick.maxStepDisplacement = 0.015625f;
        f.evaluate();
        ASSERT_EQ(f.traversal.nextCheckTick[1], 6);
        f.tick.tickCount = c.tick;
        f.tick.maxStepDisplacement = c.step;
        const float s = std::sin(c.turn), co = std::cos(c.turn);
        f.setPose({co, 0, s, 0, 1, 0, -s, 0, co}, c.position);
        const ContactResult& r = f.evaluate();
        EXPECT_EQ(r.pointsEvaluated, 2);
        EXPECT_EQ(r.pointsInContact, c.contacts);
    }
    // Within the limits the skips stand.
    ContactFixture f({{0, 0, 0.078125f}, {0.1f, 0, 0.078125f}});
    f.attachTree(flatTree(2), 100, 1.0);
    f.tick.maxStepDisplacement = 0.015625f;
    f.evaluate();
    f.tick.tickCount = 2;
    f.setPose({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0.015625f});
    EXPECT_EQ(f.evaluate().pointsEvaluated, 0);
}

// Root, one node on point 0 (rest radius 0.05, the distance to point 1)
// whose children are points 0 and 1, both 0.2 clear of the surface at rest.
// Mode 1 moves point 1 alone along z: pressed 0.25 into the object it is in
// contact, and only the node's deformation bound (1 per unit of |q_1|) keeps
// the traversal from pruning the node at its centre's distance of 0.2.
TEST(ContactTraversal, DeformedShellIsFoundThroughTheSphereBounds) {
    for (float bound : {1.0f, 0.0f}) {
        SCOPED_TRACE(bound);
        Tree t;
        t.numPoints = 2;
        t.nodesPerLevel = {1, 1, 2};
        t.nodes = {{0, 0, 100.0, -1, {1}}, {1, 0, 0.05, 0, {2, 3}}, {2, 0, 0.0, 1, {}}, {2, 1, 0.0, 1, {}}};
        ContactFixture f({{0, 0, 0.2f}, {0.05f, 0, 0.2f}});
        std::vector<float> U(2 * 3 * ContactFixture::kModes, 0.0f);
        U[5 + 6 * 1] = 1.0f;  // column-major: row 3 p + 2 (z of point 1), mode 1
        f.modes = std::make_unique<PaddedModalMatrix>(2, ContactFixture::kModes, U.data());
        f.scene.modes = f.modes.get();
        std::vector<float> coefficients(4 * ContactFixture::kModes, 0.0f);
        coefficients[1 * ContactFixture::kModes + 1] = bound;
        f.attachTree(t, 100, 1.0, coefficients);
        f.reduced.qFloat[1] = -0.25f;
        f.reduced.qAbs[1] = 0.25f;
        const ContactResult& r = f.evaluate();
        EXPECT_EQ(r.pointsInContact, bound > 0 ? 1 : 0);
        if (bound > 0) {
            EXPECT_NEAR(r.minDistance, -0.05f, 1e-5f);
        }
    }
}

// Root on point 0; level 1: points 0 and 1; level 2 under the first: points
// 0 (its parent's point, not evaluated again) and 2. All in contact.
TEST(ContactTraversal, FirstChildBelowTheRootReusesItsParentsDistance) {
    Tree t;
    t.numPoints = 3;
    t.nodesPerLevel = {1, 2, 2};
    t.nodes = {{0, 0, 100.0, -1, {1, 2}}, {1, 0, 100.0, 0, {3, 4}}, {1, 1, 0.0, 0, {}},
               {2, 0, 0.0, 1, {}},         {2, 2, 0.0, 1, {}}};
    ContactFixture f({{0, 0, -0.1f}, {0.1f, 0, -0.2f}, {0.2f, 0, -0.3f}});
    f.attachTree(t, 100, 1.0);
    f.settings.collectContactLists = 1;
    f.settings.displayBDTree = 1;
    const ContactResult& r = f.evaluate();
    EXPECT_EQ(r.pointsEvaluated, 4);
    EXPECT_EQ(r.pointsInContact, 3);
    EXPECT_NEAR(r.force[2], -0.6f, 1e-6);
    ASSERT_EQ(f.traversal.displayContactCount, 3);
    EXPECT_EQ(std::vector<int>(f.traversal.displayContactPoints.begin(), f.traversal.displayContactPoints.begin() + 3),
              (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(f.traversal.displayEvaluatedCount, 0);
    // Zero-radius leaves in contact are still queued (R > d); none pruned.
    EXPECT_EQ(f.traversal.displaySphereCount, 0);
}

TEST(ContactTraversal, ARootAloneEvaluatesNothing) {
    Tree t;
    t.numPoints = 1;
    t.nodesPerLevel = {1};
    t.nodes = {{0, 0, 1.0, -1, {}}};
    ContactFixture f({{0, 0, -0.1f}});
    f.attachTree(t, 100, 1.0);
    const ContactResult& r = f.evaluate();
    EXPECT_EQ(r.pointsEvaluated, 0);
    EXPECT_EQ(r.pointsInContact, 0);
    EXPECT_EQ(r.force[2], 0.0f);
}

TEST(ContactTraversal, BudgetIsClampedToTheTreeAndTheLowRatioChecked) {
    const Tree t = chainTree(12);  // 1401 nodes
    ContactFixture f(clearPoints(t.numPoints));
    f.attachTree(t, 100000, 0.85);
    EXPECT_EQ(f.traversal.budget, 1401);
    EXPECT_EQ(f.traversal.lowBudget, 1190);
    EXPECT_EQ(f.traversal.queue.size(), 1402u);
    f.traversal.setMaxNumProcessedNodes(500, 1.000001);
    EXPECT_EQ(f.traversal.lowBudget, 500);
    EXPECT_EXIT((stdoutToStderr(), f.traversal.setMaxNumProcessedNodes(500, 1.01)), testing::ExitedWithCode(1),
                "Error: invalid maxNumProcessedNodesLowRatio \\(1.01\\).");
    TraversalBuffers none;
    EXPECT_EQ(captureStdout([&] { none.setMaxNumProcessedNodes(10, 0.5); }),
              "Error: cannot set the max number of processing nodes while the tree is not initialized (tree pointer "
              "is NULL).\n");
}

TEST(ContactTraversal, RadiusFileOfOtherModesIsRefused) {
    const Tree t = flatTree(2);
    ContactFixture f(clearPoints(2));
    captureStdout([&] {
        f.tree.load(f.dir.write("tree", treeFixtures::treeFileBytes(t)).c_str());
        f.radius.load(f.dir.write("radius", treeFixtures::radiusFileBytes(2, 3, std::vector<float>(6, 0.0f))).c_str());
    });
    f.scene.tree = &f.tree;
    f.scene.radiusCoefficients = &f.radius;
    EXPECT_EXIT((stdoutToStderr(), f.traversal.attach(f.scene)),
                testing::ExitedWithCode(1), "radius correction file holds 2 modes and 3 nodes");
}

}  // namespace
