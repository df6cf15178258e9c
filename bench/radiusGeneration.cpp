// BDTree::writeRadiusCoefficients, the generation of a missing
// radius-correction file, r = 10, on two shapes of tree over the same
// number of points: a nested tree with eight children per node (the shape
// scene preparation writes) and a comb, whose depth grows with its points
// (a valid but pathological shape: walking every subtree costs the square
// of its size), and a reversed comb.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "geometry/bdTree.h"
#include "tests/geometry/treeFixtures.h"

using namespace treeFixtures;

namespace {

constexpr int kModes = 10;

// 8^levels points; a node on point p at level l has children on
// p + i * 8^(levels - l - 1), i = 0..7.
Tree nestedTree(int levels) {
    Tree t;
    int points = 1;
    for (int l = 0; l < levels; ++l) points *= 8;
    t.numPoints = points;
    t.nodes.push_back({0, 0, 0.0, -1, {}});
    int levelBegin = 0, stride = points;
    for (int l = 0; l < levels; ++l) {
        const int levelEnd = static_cast<int>(t.nodes.size());
        t.nodesPerLevel.push_back(levelEnd - levelBegin);
        stride /= 8;
        for (int n = levelBegin; n < levelEnd; ++n)
            for (int i = 0; i < 8; ++i) {
                t.nodes[n].children.push_back(static_cast<int>(t.nodes.size()));
                t.nodes.push_back({l + 1, t.nodes[n].centerPoint + i * stride, 0.0, n, {}});
            }
        levelBegin = levelEnd;
    }
    t.nodesPerLevel.push_back(static_cast<int>(t.nodes.size()) - levelBegin);
    return t;
}

void generate(benchmark::State& state, const Tree& shape) {
    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::string treePath = dir + "/bench-radius.tree", outPath = dir + "/bench-radius.float";
    std::ofstream(treePath, std::ios::binary) << treeFileBytes(shape);
    BDTree tree;
    std::streambuf* quiet = std::cout.rdbuf(nullptr);
    tree.load(treePath.c_str());
    std::cout.rdbuf(quiet);
    std::mt19937 random(3);
    std::normal_distribution<double> normal;
    std::vector<double> U(3 * static_cast<std::size_t>(shape.numPoints) * kModes);
    for (double& x : U) x = normal(random);
    for (auto _ : state)
        if (tree.writeRadiusCoefficients(U.data(), 3 * shape.numPoints, kModes, outPath.c_str()) != 0)
            state.SkipWithError("the file could not be written");
    state.counters["nodes"] = static_cast<double>(shape.nodes.size());
    std::filesystem::remove(treePath);
    std::filesystem::remove(outPath);
}

void Comb(benchmark::State& state) { generate(state, combTree(static_cast<int>(state.range(0)), false)); }
void ReversedComb(benchmark::State& state) { generate(state, combTree(static_cast<int>(state.range(0)), true)); }
void Nested(benchmark::State& state) { generate(state, nestedTree(static_cast<int>(state.range(0)))); }

BENCHMARK(Comb)->Arg(4096)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(ReversedComb)->Arg(4096)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(Nested)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
