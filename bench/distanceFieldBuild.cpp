// Signed distance fields of a closed mesh of about 100k triangles (a bumpy
// latitude-longitude sphere), at 64^3, 128^3 and 256^3 cells, on one thread
// and on two. Each figure is one whole computation: half-edge checks, octree
// construction and the grid sweep.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "geometry/distanceFieldComputation.h"
#include "mesh/sphereMesh.h"

namespace {
const PolygonMesh& benchmarkMesh() {
    static const PolygonMesh mesh = makeSphereMesh(158, 1.0, 0.2);  // 99,224 triangles
    return mesh;
}

// The computation reports its progress on standard output; keep it out of
// the benchmark's table.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

void BM_SignedField(benchmark::State& state) {
    const PolygonMesh& mesh = benchmarkMesh();
    DistanceFieldRequest request;
    request.resolution = static_cast<int>(state.range(0));
    request.maxTriangleCountPerCell = 80;
    request.maxOctreeDepth = 10;
    setDistanceFieldThreads(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        ComputedDistanceField field;
        int status;
        {
            QuietStdout quiet;
            status = computeSignedDistanceField(mesh, request, field);
        }
        if (status != 0) state.SkipWithError("the computation failed");
        benchmark::DoNotOptimize(field.values.data());
    }
    state.counters["triangles"] = mesh.numFaces();
    state.counters["threads"] = static_cast<double>(state.range(1));
}

BENCHMARK(BM_SignedField)
    ->ArgNames({"N", "threads"})
    ->ArgsProduct({{64, 128, 256}, {1, 2}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
}  // namespace

BENCHMARK_MAIN();
