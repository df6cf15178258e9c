// BDTreeRadiusCoefficients::weightedSum, the sphere-growth bound evaluated
// for every node the servo traversal visits, for r = 10, 30 and 60 modes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "geometry/bdTreeRadiusCoefficients.h"

namespace {

// Times weightedSum on one node per iteration, over a table of random coefficients that is written
// to a temporary file and read back through load, the class's own reader.
constexpr int kNodes = 4096;

BDTreeRadiusCoefficients coefficientsFor(int r) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench-radius-" + std::to_string(r) + ".float")).string();
    {
        // This block closes the stream, so the buffered floats are in the file before load reads
        // it; seeding with r repeats the same values each run.
        std::mt19937 random(r);
        std::uniform_real_distribution<float> value(0.0f, 0.1f);
        std::ofstream out(path, std::ios::binary);
        // Two 32-bit counts precede r * kNodes floats: for r = 10, 8 + 40960 * 4 = 163848 bytes.
        const std::int32_t header[2] = {r, kNodes};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        for (int c = 0; c < r * kNodes; ++c) {
            const float v = value(random);
            out.write(reinterpret_cast<const char*>(&v), sizeof v);
        }
    }
    BDTreeRadiusCoefficients coefficients;
    coefficients.load(path.c_str());
    std::filesystem::remove(path);
    return coefficients;
}

// Nodes in index order, as the breadth-first traversal visits them.
void WeightedSum(benchmark::State& state) {
    const int r = static_cast<int>(state.range(0));
    const BDTreeRadiusCoefficients coefficients = coefficientsFor(r);
    const std::vector<float> w(r, 0.25f);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(coefficients.weightedSum(n, w.data()));
        // The mask wraps only because kNodes is a power of two: 4095 + 1 = 4096, and 4096 & 4095 =
        // 0.
        n = (n + 1) & (kNodes - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(WeightedSum)->Arg(10)->Arg(30)->Arg(60);

}  // namespace

BENCHMARK_MAIN();
