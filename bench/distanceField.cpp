// FastDistanceField::distance on a 256^3 field: near the surface (the
// interpolating path) and far from it (one value), in random and in
// coherent order. Goal: 20 million near-surface queries per second in
// random order on one core.

#include <benchmark/benchmark.h>

#include <memory>

#include "geometry/fastDistanceField.h"
#include "sphereFieldFixture.h"

namespace {

constexpr std::size_t kPoints = 1 << 20;

const FastDistanceField& field() {
    static const auto* f = new FastDistanceField(sphereField::grid());
    return *f;
}

void queryAll(benchmark::State& state, const std::vector<float>& points) {
    const FastDistanceField& f = field();
    const std::size_t count = points.size() / 3;
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::size_t p = 0; p < count; ++p)
            sum += f.distance(&points[3 * p]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

void NearSurfaceRandom(benchmark::State& state) {
    static const auto points = sphereField::nearSurfaceRandom(kPoints);
    queryAll(state, points);
}
void NearSurfaceCoherent(benchmark::State& state) {
    static const auto points = sphereField::nearSurfaceCoherent(kPoints);
    queryAll(state, points);
}
void FarRandom(benchmark::State& state) {
    static const auto points = sphereField::farRandom(kPoints);
    queryAll(state, points);
}
void FarCoherent(benchmark::State& state) {
    static const auto points = sphereField::farCoherent(kPoints);
    queryAll(state, points);
}
void OutsideTheBox(benchmark::State& state) {
    std::vector<float> points;
    for (std::size_t p = 0; p < kPoints; ++p)
        points.insert(points.end(), {1.5f + 1e-6f * p, -1.2f, 0.3f});
    queryAll(state, points);
}

BENCHMARK(NearSurfaceRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(NearSurfaceCoherent)->Unit(benchmark::kMillisecond);
BENCHMARK(FarRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(FarCoherent)->Unit(benchmark::kMillisecond);
BENCHMARK(OutsideTheBox)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
