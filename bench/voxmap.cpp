// The voxel-map query on a 256^3 map (8 bits per cell): normalize the point,
// find its cell by mantissa bits, read one byte and decode free space.

#include <benchmark/benchmark.h>

#include "geometry/fastDistanceField.h"
#include "geometry/voxmap.h"
#include "sphereFieldFixture.h"

namespace {

constexpr std::size_t kPoints = 1 << 20;

struct Maps {
    FastDistanceField field{sphereField::grid()};
    Voxmap voxmap{sphereField::grid(), 8, 0.35};
};

const Maps& maps() {
    static const Maps* m = new Maps;
    return *m;
}

// Inside and surface cells count as zero distance here; the contact model
// handles them separately.
void VoxmapQuery(benchmark::State& state, sphereField::PointMaker make) {
    const Maps& m = maps();
    const std::vector<float>& points = sphereField::points(make, kPoints);
    const std::size_t count = points.size() / 3;
    for (auto _ : state) {
        double sum = 0.0;
        for (std::size_t p = 0; p < count; ++p) {
            float u[3];
            m.field.normalize(&points[3 * p], u);
            const int value = m.voxmap.valueAt(u);
            sum += value == 1 || value == 2 ? 0.0 : m.voxmap.cellDistance(value);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

BENCHMARK_CAPTURE(VoxmapQuery, NearSurfaceRandom, sphereField::nearSurfaceRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VoxmapQuery, FarRandom, sphereField::farRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VoxmapQuery, FarCoherent, sphereField::farCoherent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
