// FastDistanceField::distance on a 256^3 field: near the surface (the
// interpolating path) and far from it (one value), in random and in
// coherent order. Goal: 20 million near-surface queries per second in
// random order on one core. The same-run peer, PlainTrilinear, is the
// textbook lookup over the same values: floor for the cell, eight corners,
// trilinear weights; DistanceAgainstPlain times the two side by side.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "geometry/fastDistanceField.h"
#include "plainTrilinear.h"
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

// Every point looked up once per iteration; `lookup` is a callable type so
// that it is inlined as the servo's own calls are.
template <class Lookup>
void sumLookups(benchmark::State& state, sphereField::PointMaker make, Lookup lookup) {
    const FastDistanceField& f = field();
    const std::vector<float>& points = sphereField::points(make, kPoints);
    const std::size_t count = points.size() / 3;
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::size_t p = 0; p < count; ++p) sum += lookup(f, &points[3 * p]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

void Distance(benchmark::State& state, sphereField::PointMaker make) {
    sumLookups(state, make, [](const FastDistanceField& f, const float* p) { return f.distance(p); });
}

// As the servo's contact evaluation runs them: batches of 16 points, whose
// corners are asked for before the first is looked up, so that their cache
// misses overlap.
void DistancePrefetched(benchmark::State& state, sphereField::PointMaker make) {
    constexpr std::size_t kBatch = 16;
    const FastDistanceField& f = field();
    const std::vector<float>& points = sphereField::points(make, kPoints);
    const std::size_t count = points.size() / 3 / kBatch * kBatch;
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::size_t first = 0; first < count; first += kBatch) {
            float u[kBatch][3];
            for (std::size_t k = 0; k < kBatch; ++k) {
                f.normalize(&points[3 * (first + k)], u[k]);
                f.index().prefetch(u[k]);
            }
            for (std::size_t k = 0; k < kBatch; ++k) sum += f.distance(&points[3 * (first + k)]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

void PlainTrilinear(benchmark::State& state, sphereField::PointMaker make) {
    sumLookups(state, make, [](const FastDistanceField& f, const float* p) { return plainTrilinear(f, p); });
}

// Ours and the peer taking turns on chunks of the same points (which goes
// first alternates), so both meet the same load on a shared machine; the
// counter speedup is the median over chunks of the peer's time over ours.
void DistanceAgainstPlain(benchmark::State& state, sphereField::PointMaker make) {
    constexpr std::size_t kChunk = 1 << 14;
    const FastDistanceField& f = field();
    const std::vector<float>& points = sphereField::points(make, kPoints);
    const std::size_t chunks = points.size() / 3 / kChunk;
    std::vector<double> ratios;
    float sum = 0.0f;
    auto timeChunk = [&](std::size_t chunk, bool plain) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t p = chunk * kChunk; p < (chunk + 1) * kChunk; ++p)
            sum += plain ? plainTrilinear(f, &points[3 * p]) : f.distance(&points[3 * p]);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state)
        for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
            const bool plainFirst = chunk % 2;
            const double first = timeChunk(chunk, plainFirst), second = timeChunk(chunk, !plainFirst);
            ratios.push_back(plainFirst ? first / second : second / first);
        }
    benchmark::DoNotOptimize(sum);
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    state.counters["speedup"] = ratios[ratios.size() / 2];
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * chunks * kChunk * 2));
}

BENCHMARK_CAPTURE(Distance, NearSurfaceRandom, sphereField::nearSurfaceRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Distance, NearSurfaceCoherent, sphereField::nearSurfaceCoherent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Distance, FarRandom, sphereField::farRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Distance, FarCoherent, sphereField::farCoherent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Distance, OutsideTheBox, outsideTheBox)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DistancePrefetched, NearSurfaceRandom, sphereField::nearSurfaceRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainTrilinear, NearSurfaceRandom, sphereField::nearSurfaceRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainTrilinear, NearSurfaceCoherent, sphereField::nearSurfaceCoherent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DistanceAgainstPlain, NearSurfaceRandom, sphereField::nearSurfaceRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DistanceAgainstPlain, NearSurfaceCoherent, sphereField::nearSurfaceCoherent)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
