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

std::vector<float> outsideTheBox(std::size_t count) {
    std::vector<float> out;
    for (std::size_t p = 0; p < count; ++p)
        out.insert(out.end(), {1.5f + 1e-6f * p, -1.2f, 0.3f});
    return out;
}

void Distance(benchmark::State& state, sphereField::PointMaker make) {
    const FastDistanceField& f = field();
    const std::vector<float>& points = sphereField::points(make, kPoints);
    const std::size_t count = points.size() / 3;
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::size_t p = 0; p < count; ++p)
            sum += f.distance(&points[3 * p]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

BENCHMARK_CAPTURE(Distance, NearSurfaceRandom, sphereField::nearSurfaceRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Distance, NearSurfaceCoherent, sphereField::nearSurfaceCoherent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Distance, FarRandom, sphereField::farRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Distance, FarCoherent, sphereField::farCoherent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Distance, OutsideTheBox, outsideTheBox)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
