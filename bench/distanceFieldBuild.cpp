// Signed distance fields of a closed mesh of about 100k triangles (a bumpy
// latitude-longitude sphere), at 64^3, 128^3 and 256^3 cells, on one thread
// and on two. Each figure is one whole computation: half-edge checks, octree
// construction and the grid sweep; at one cell it is little more than the
// checks and the octree.
//
// With OpenVDB found at configure time, the same run also times its
// mesh-to-signed-distance conversion of the same mesh on the same grid (voxel
// centres on our grid vertices, both cores) and reports our time over its
// time. Our field holds exact distances at every vertex of the whole box, so
// the peer is asked for the whole box as well (see below); its default
// narrow band (3 voxels each side) alone is timed for reference.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "geometry/distanceFieldComputation.h"
#include "mesh/sphereMesh.h"

#ifdef HAPTICSIM_HAVE_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/tools/FastSweeping.h>
#include <openvdb/tools/MeshToVolume.h>
#include <tbb/global_control.h>
#endif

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

DistanceFieldRequest benchmarkRequest(int resolution) {
    DistanceFieldRequest request;
    request.resolution = resolution;
    request.maxTriangleCountPerCell = 80;
    request.maxOctreeDepth = 10;
    return request;
}

// Our whole computation; false when it failed.
bool computeOurs(const PolygonMesh& mesh, int resolution, ComputedDistanceField& field) {
    QuietStdout quiet;
    return computeSignedDistanceField(mesh, benchmarkRequest(resolution), field) == 0;
}

void BM_SignedField(benchmark::State& state) {
    const PolygonMesh& mesh = benchmarkMesh();
    setDistanceFieldThreads(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        ComputedDistanceField field;
        if (!computeOurs(mesh, static_cast<int>(state.range(0)), field)) state.SkipWithError("the computation failed");
        benchmark::DoNotOptimize(field.values.data());
    }
    state.counters["triangles"] = mesh.numFaces();
    state.counters["threads"] = static_cast<double>(state.range(1));
}

BENCHMARK(BM_SignedField)
    ->ArgNames({"N", "threads"})
    ->ArgsProduct({{1, 64, 128, 256}, {1, 2}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

#ifdef HAPTICSIM_HAVE_OPENVDB
constexpr int kThreads = 2;

struct PeerMesh {
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;
};

PeerMesh peerMesh(const PolygonMesh& mesh) {
    PeerMesh peer;
    for (int v = 0; v < mesh.numVertices(); ++v) {
        const Vec3d& p = mesh.vertex(v);
        peer.points.emplace_back(float(p.x), float(p.y), float(p.z));
    }
    for (int g = 0; g < mesh.numGroups(); ++g)
        for (const Face& f : mesh.group(g).faces)
            peer.triangles.emplace_back(f[0].positionIndex, f[1].positionIndex, f[2].positionIndex);
    return peer;
}

// The peer's grid on ours: voxel (i, j, k) is our vertex boxMin + (i, j, k) h.
openvdb::math::Transform::Ptr peerTransform(const ComputedDistanceField& field, int resolution) {
    auto transform = openvdb::math::Transform::createLinearTransform((field.boxMax[0] - field.boxMin[0]) / resolution);
    transform->postTranslate(openvdb::Vec3d(field.boxMin[0], field.boxMin[1], field.boxMin[2]));
    return transform;
}

// Wall time and the process's processor time (all threads), in seconds. On
// a shared machine the processor time drifts less with the other load.
struct Clock {
    double wall, processor;
};

Clock now() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + 1e-6 * t.tv_usec; };
    return {std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
            seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

void addSince(const Clock& start, Clock& total) {
    const Clock end = now();
    total.wall += end.wall - start.wall;
    total.processor += end.processor - start.processor;
}

// The largest distance outside and depth inside among our values, in grid
// spacings: the band the peer needs to cover our whole box.
std::pair<double, double> reachInSpacings(const ComputedDistanceField& field, double spacing) {
    float outside = 0, inside = 0;
    for (float v : field.values) {
        outside = std::max(outside, v);
        inside = std::max(inside, -v);
    }
    return {outside / spacing, inside / spacing};
}

// Timed in turns in one process: ours; the peer over the whole box, two
// ways (exact distances in a band that reaches every vertex of our box, and
// its default narrow band extended over the box by fast sweeping, which
// approximates the distances away from the surface); and its default
// narrow band alone. The peer's whole-box values are compared with ours
// (largest difference, in grid spacings), which shows that both computed
// the same field.
void BM_SignedFieldAgainstOpenVdb(benchmark::State& state) {
    openvdb::initialize();
    tbb::global_control parallelism(tbb::global_control::max_allowed_parallelism, kThreads);
    setDistanceFieldThreads(kThreads);
    const PolygonMesh& mesh = benchmarkMesh();
    const PeerMesh peer = peerMesh(mesh);
    const int n = static_cast<int>(state.range(0));
    const float narrowBand = float(openvdb::LEVEL_SET_HALF_WIDTH);
    Clock ours{}, exact{}, swept{}, narrow{};
    double exactDifference = 0, sweptDifference = 0;
    for (auto _ : state) {
        ComputedDistanceField field;
        Clock start = now();
        if (!computeOurs(mesh, n, field)) state.SkipWithError("the computation failed");
        addSince(start, ours);
        auto transform = peerTransform(field, n);
        const double spacing = transform->voxelSize()[0];
        const auto [outside, inside] = reachInSpacings(field, spacing);

        start = now();
        openvdb::FloatGrid::Ptr exactGrid = openvdb::tools::meshToSignedDistanceField<openvdb::FloatGrid>(
            *transform, peer.points, peer.triangles, {}, float(std::ceil(outside) + 1), float(std::ceil(inside) + 1));
        addSince(start, exact);

        start = now();
        Clock sweepStart = start;
        openvdb::FloatGrid::Ptr narrowGrid =
            openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(*transform, peer.points, peer.triangles, narrowBand);
        addSince(start, narrow);
        openvdb::FloatGrid::Ptr sweptGrid = openvdb::tools::dilateSdf(
            *narrowGrid, static_cast<int>(std::ceil(std::max(outside, inside) - narrowBand)) + 1);
        addSince(sweepStart, swept);

        auto exactValues = exactGrid->getConstAccessor();
        auto sweptValues = sweptGrid->getConstAccessor();
        for (int k = 0; k <= n; ++k)
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    const double value = field.values[i + (n + 1) * (j + static_cast<std::size_t>(n + 1) * k)];
                    const openvdb::Coord at(i, j, k);
                    exactDifference = std::max(exactDifference, std::fabs(value - exactValues.getValue(at)) / spacing);
                    sweptDifference = std::max(sweptDifference, std::fabs(value - sweptValues.getValue(at)) / spacing);
                }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours.wall / runs;
    state.counters["peer_exact_s"] = exact.wall / runs;
    state.counters["peer_swept_s"] = swept.wall / runs;
    state.counters["peer_narrow_s"] = narrow.wall / runs;
    state.counters["ratio_exact"] = ours.wall / exact.wall;
    state.counters["ratio_swept"] = ours.wall / swept.wall;
    state.counters["ratio_narrow"] = ours.wall / narrow.wall;
    state.counters["ours_cpu_s"] = ours.processor / runs;
    state.counters["peer_exact_cpu_s"] = exact.processor / runs;
    state.counters["ratio_exact_cpu"] = ours.processor / exact.processor;
    state.counters["ratio_swept_cpu"] = ours.processor / swept.processor;
    state.counters["exact_difference"] = exactDifference;
    state.counters["swept_difference"] = sweptDifference;
}

BENCHMARK(BM_SignedFieldAgainstOpenVdb)
    ->ArgNames({"N"})
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
#endif
}  // namespace

BENCHMARK_MAIN();
