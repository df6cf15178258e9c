// Scene preparation of the three demo scenes, step by step: each step's
// seconds are reported as counters of one run (the large scene takes
// minutes; select with --benchmark_filter).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "prep/scenePreparation.h"

namespace {

PrepOptions demoOptions(int size) {
    PrepOptions o;
    o.out = (std::filesystem::temp_directory_path() / "hapticsim-bench-scene").string();
    if (size == 0) {
        o.modes = 10, o.points = 3000, o.fieldResolution = 64;
    } else if (size == 1) {
        o.shape = Shape::Blob, o.modes = 20, o.points = 20000, o.fieldResolution = 128;
    } else {
        o.length = 0.4, o.width = o.height = 0.05;
        o.modes = 30, o.points = 100000, o.fieldResolution = 256;
    }
    return o;
}

void scenePreparation(benchmark::State& state) {
    const PrepOptions o = demoOptions(static_cast<int>(state.range(0)));
    PrepSummary summary;
    for (auto _ : state) {
        summary = {};
        if (prepareScene(o, summary) != 0) state.SkipWithError("scene preparation failed");
    }
    for (const auto& [name, seconds] : summary.stepSeconds) state.counters[name] = seconds;
    state.counters["points"] = summary.numPoints;
    state.counters["tets"] = summary.numTets;
    std::filesystem::remove_all(o.out);
}

}  // namespace

// 0 small, 1 medium, 2 large.
BENCHMARK(scenePreparation)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
