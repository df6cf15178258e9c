#pragma once
// A synthetic contact scene big enough to matter: a point shell of 32768
// points on a sphere of radius 0.5 with 30 smooth random modes, its nested
// BD-Tree (branching 8, six levels) with radius coefficients, pressed 0.1
// deep into the 256^3 sphere field of sphereFieldFixture.h.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "bench/sphereFieldFixture.h"
#include "geometry/bdTree.h"
#include "geometry/bdTreeRadiusCoefficients.h"
#include "geometry/fastDistanceField.h"
#include "reduced/paddedModalMatrix.h"
#include "servo/contactEvaluation.h"
#include "tests/geometry/treeFixtures.h"

namespace contactScene {

// Runs f with standard output sent to /dev/null: the loaders' reports would
// land in the middle of the benchmark table.
template <class F>
void quietly(F&& f) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO), null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    f();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(null);
    close(saved);
}

constexpr int kPoints = 32768;
constexpr int kModes = 30;
constexpr int kBranching = 8;
constexpr double kShellRadius = 0.5;

struct Scene {
    Scene() {
        makePoints();
        makeModes();
        const std::string treePath = (std::filesystem::temp_directory_path() / "bench-contact-tree").string();
        const std::string radiusPath = treePath + ".radiusCorrection.float";
        quietly([&] {
            std::ofstream(treePath, std::ios::binary) << treeFixtures::treeFileBytes(makeTree());
            tree.load(treePath.c_str());
            tree.writeRadiusCoefficients(modesDouble.data(), 3 * kPoints, kModes, radiusPath.c_str());
            radius.load(radiusPath.c_str());
        });
        std::filesystem::remove(treePath);
        std::filesystem::remove(radiusPath);
        field = std::make_unique<FastDistanceField>(sphereField::grid());
        scene.numPoints = kPoints;
        scene.restPositions = rest.data();
        scene.normals = normals.data();
        scene.modes = modes.get();
        scene.tree = &tree;
        scene.radiusCoefficients = &radius;
        scene.field = field.get();
        settings.useNormals = 1;
        reduced.allocate(kModes);
        for (int j = 0; j < kModes; ++j) {
            reduced.qFloat[j] = 0.01f * std::sin(1.0f + j);
            reduced.qAbs[j] = std::fabs(reduced.qFloat[j]);
        }
        traversal.attach(scene);
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, tick.objectRotation);
        tick.maxStepDisplacement = 2e-4f;
    }

    // The rigid sphere moves slowly on a small circle, so contact lasts and
    // temporal coherence sees a moving object.
    void advance(int tickCount) {
        tick.tickCount = tickCount;
        tick.objectPosition[0] = 0.01f * std::sin(tickCount * 0.01f);
        tick.objectPosition[1] = 0.01f * std::cos(tickCount * 0.01f);
        tick.objectPosition[2] = 0.0f;
    }

    // Uniform random directions: every prefix is spread over the sphere, so
    // the first 8^l points make level l. Centre (0.9, 0, 0): the cap nearer
    // than 0.6 to the origin lies inside the rigid sphere, up to 0.2 deep.
    void makePoints() {
        std::mt19937 random(3);
        std::normal_distribution<double> gauss;
        for (int p = 0; p < kPoints; ++p) {
            double v[3] = {gauss(random), gauss(random), gauss(random)};
            const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            for (int a = 0; a < 3; ++a) {
                rest.push_back(static_cast<float>((a == 0 ? 0.9 : 0.0) + kShellRadius * v[a] / length));
                normals.push_back(static_cast<float>(-v[a] / length));  // stored negated
            }
        }
    }

    // Smooth fields: mode j moves point x by a_j sin(k_j . x + phase_j).
    void makeModes() {
        std::mt19937 random(4);
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        modesDouble.resize(static_cast<std::size_t>(3) * kPoints * kModes);
        for (int j = 0; j < kModes; ++j) {
            const double k[3] = {4 * uniform(random), 4 * uniform(random), 4 * uniform(random)};
            const double a[3] = {uniform(random), uniform(random), uniform(random)};
            const double phase = 3 * uniform(random);
            for (int p = 0; p < kPoints; ++p) {
                const float* x = &rest[3 * p];
                const double s = std::sin(k[0] * x[0] + k[1] * x[1] + k[2] * x[2] + phase);
                for (int c = 0; c < 3; ++c)
                    modesDouble[static_cast<std::size_t>(j) * 3 * kPoints + 3 * p + c] = a[c] * s;
            }
        }
        const std::vector<float> asFloat(modesDouble.begin(), modesDouble.end());
        modes = std::make_unique<PaddedModalMatrix>(kPoints, kModes, asFloat.data());
    }

    // Level l holds the first 8^l points; a point new at level l + 1 hangs
    // under the nearest point of level l, and every node's first child is
    // its own point one level down. Radii cover every descendant.
    treeFixtures::Tree makeTree() {
        std::vector<int> levelSize;
        for (int n = 1; n <= kPoints; n *= kBranching) levelSize.push_back(n);
        const int levels = static_cast<int>(levelSize.size());
        std::vector<int> levelStart(levels, 0);
        for (int l = 1; l < levels; ++l) levelStart[l] = levelStart[l - 1] + levelSize[l - 1];
        treeFixtures::Tree t;
        t.numPoints = kPoints;
        t.branchingFactor = kBranching;
        t.nodesPerLevel = levelSize;
        for (int l = 0; l < levels; ++l)
            for (int p = 0; p < levelSize[l]; ++p) {
                const int parent = l == 0 ? -1 : levelStart[l - 1] + (p < levelSize[l - 1] ? p : nearest(p, levelSize[l - 1]));
                t.nodes.push_back({l, p, 0.0, parent, {}});
                if (parent >= 0) t.nodes[parent].children.push_back(static_cast<int>(t.nodes.size()) - 1);
            }
        // First children first: a node's own point was appended before the
        // new points of its level only when its index is lower; sort by
        // "same point" first.
        for (auto& node : t.nodes)
            std::stable_partition(node.children.begin(), node.children.end(),
                                  [&](int c) { return t.nodes[c].centerPoint == node.centerPoint; });
        for (int n = static_cast<int>(t.nodes.size()) - 1; n >= 0; --n) {
            double radius = 0.0;
            for (int c : t.nodes[n].children)
                radius = std::max(radius, distance(t.nodes[n].centerPoint, t.nodes[c].centerPoint) + t.nodes[c].restRadius);
            t.nodes[n].restRadius = radius;
        }
        return t;
    }

    double distance(int a, int b) const {
        double s = 0.0;
        for (int c = 0; c < 3; ++c) s += (rest[3 * a + c] - rest[3 * b + c]) * (rest[3 * a + c] - rest[3 * b + c]);
        return std::sqrt(s);
    }

    int nearest(int p, int count) const {
        int best = 0;
        double bestDistance = 1e30;
        for (int q = 0; q < count; ++q)
            if (const double d = distance(p, q); d < bestDistance) bestDistance = d, best = q;
        return best;
    }

    std::vector<float> rest, normals;
    std::vector<double> modesDouble;
    std::unique_ptr<PaddedModalMatrix> modes;
    BDTree tree;
    BDTreeRadiusCoefficients radius;
    std::unique_ptr<FastDistanceField> field;
    ContactScene scene;
    ContactSettings settings;
    TraversalBuffers traversal;
    ReducedModelBuffers reduced;
    ContactTick tick{};
    ContactResult result{};
};

inline Scene& scene() {
    static Scene* s = new Scene;
    return *s;
}

}  // namespace contactScene
