#pragma once
// A small contact scene built by the tests themselves: a half-space field
// (the manipulated object fills z < 0 of its frame), its voxel map, a point
// shell given point by point with normals facing it, one mode that moves
// every point along +z, and optionally a BD-Tree over the points.

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "geometry/bdTree.h"
#include "geometry/bdTreeRadiusCoefficients.h"
#include "geometry/distanceGrid.h"
#include "geometry/fastDistanceField.h"
#include "geometry/voxmap.h"
#include "reduced/paddedModalMatrix.h"
#include "servo/contactEvaluation.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"
#include "tests/geometry/treeFixtures.h"

struct ContactFixture {
    static constexpr int kResolution = 16;  // box [-1, 1]^3, cells of 0.125
    static constexpr int kModes = 4;

    explicit ContactFixture(const std::vector<std::array<float, 3>>& points) {
        std::vector<float> values;
        const int n = kResolution + 1;
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) values.push_back(-1.0f + 2.0f * k / kResolution);
        grid.setField(kResolution, {-1, -1, -1}, {1, 1, 1}, values);
        field = std::make_unique<FastDistanceField>(grid);
        captureStdout([&] { voxmap = std::make_unique<Voxmap>(grid, 8, 0.35); });
        for (const auto& p : points) {
            rest.insert(rest.end(), p.begin(), p.end());
            normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});  // the file's (0, 0, -1), stored negated
        }
        const int numPoints = static_cast<int>(points.size());
        std::vector<float> U(static_cast<std::size_t>(3) * numPoints * kModes, 0.0f);
        for (int p = 0; p < numPoints; ++p) U[3 * p + 2] = 1.0f;  // mode 0: +z
        modes = std::make_unique<PaddedModalMatrix>(numPoints, kModes, U.data());
        scene.numPoints = numPoints;
        scene.restPositions = rest.data();
        scene.normals = normals.data();
        scene.modes = modes.get();
        scene.field = field.get();
        scene.voxmap = voxmap.get();
        setVoxelSize(scene);
        settings.useNormals = 1;
        reduced.allocate(kModes);
        setPose({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0});
        tick.tickCount = 1;
        tick.maxStepDisplacement = 0.01f;
        tick.maxStepAngle = 0.01f;
    }

    void setPose(const std::array<float, 9>& rotation, const std::array<float, 3>& position) {
        std::copy(rotation.begin(), rotation.end(), tick.objectRotation);
        std::copy(position.begin(), position.end(), tick.objectPosition);
    }

    // Loads the tree and its radius coefficients (kModes per node; zero when
    // none are given) and turns the traversal on.
    void attachTree(const treeFixtures::Tree& t, int budget, double lowRatio,
                    std::vector<float> coefficients = {}) {
        coefficients.resize(t.nodes.size() * kModes, 0.0f);
        captureStdout([&] {
            tree.load(dir.write("tree", treeFixtures::treeFileBytes(t)).c_str());
            radius.load(dir.write("radius", treeFixtures::radiusFileBytes(kModes, static_cast<int>(t.nodes.size()),
                                                                          coefficients))
                            .c_str());
        });
        scene.tree = &tree;
        scene.radiusCoefficients = &radius;
        traversal.attach(scene);
        traversal.setMaxNumProcessedNodes(budget, lowRatio);
        settings.useBDTree = 1;
    }

    const ContactResult& evaluate() {
        evaluateContact(scene, settings, tick, traversal, reduced, {treeMutex, servoMutex, listMutex}, result);
        return result;
    }

    TempDir dir;
    DistanceGrid grid;
    std::unique_ptr<FastDistanceField> field;
    std::unique_ptr<Voxmap> voxmap;
    std::vector<float> rest, normals;
    std::unique_ptr<PaddedModalMatrix> modes;
    BDTree tree;
    BDTreeRadiusCoefficients radius;
    ContactScene scene;
    ContactSettings settings;
    TraversalBuffers traversal;
    ReducedModelBuffers reduced;
    std::mutex treeMutex, servoMutex, listMutex;
    ContactTick tick{};
    ContactResult result{};
};

// side x side points at height z, spacing 0.05, centred on (cx, cy).
inline std::vector<std::array<float, 3>> patch(int side, float cx, float cy, float z) {
    std::vector<std::array<float, 3>> points;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            points.push_back({cx + 0.05f * (i - (side - 1) / 2.0f), cy + 0.05f * (j - (side - 1) / 2.0f), z});
    return points;
}

// A root on point 0 whose children are all the points, point 0 first, so
// the traversal evaluates every point at level 1.
inline treeFixtures::Tree flatTree(int numPoints) {
    treeFixtures::Tree t;
    t.numPoints = numPoints;
    t.nodesPerLevel = {1, numPoints};
    t.nodes.push_back({0, 0, 100.0, -1, {}});
    for (int p = 0; p < numPoints; ++p) {
        t.nodes[0].children.push_back(p + 1);
        t.nodes.push_back({1, p, 0.0, 0, {}});
    }
    return t;
}
