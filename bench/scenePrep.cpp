// Scene preparation of the three demo scenes, step by step: each step's
// seconds are reported as counters of one run (the large scene takes
// minutes; select with --benchmark_filter). Then the reduced polynomial of
// the large scene alone, on 1 and 2 threads and on 1 and 2 ranks, and the
// big-input figures.

#include <benchmark/benchmark.h>

#include <Eigen/Core>
#include <Eigen/SparseCholesky>
#include <cstdio>
#include <filesystem>
#include <string>

#include "prep/modalAnalysis.h"
#include "prep/reducedPolynomial.h"
#include "prep/scenePreparation.h"
#include "prep/shapeMeshing.h"
#include "prep/sparseCholesky.h"

namespace {

// The options scripts/make-scene.sh gives the demo scenes.
PrepOptions demoOptions(int size) {
    PrepOptions o;
    o.out = (std::filesystem::temp_directory_path() / "hapticsim-bench-scene").string();
    if (size == 0) {
        o.material.youngModulus = 2e7;
        o.modes = 10, o.derivatives = 3, o.points = 3000, o.fieldResolution = 64;
    } else {
        o.shape = Shape::Blob, o.material.youngModulus = 2000, o.tool.shape = ToolShape::Ring;
        o.derivatives = 4;
        if (size == 1) o.modes = 20, o.points = 20000, o.fieldResolution = 128;
        else o.modes = 30, o.points = 100000, o.fieldResolution = 256;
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

// The polynomial's cost is elements x r^4 whatever the basis holds, so a
// random basis of the large scene's size stands in for its modes.
void reducedPolynomial(benchmark::State& state) {
    const PrepOptions o = demoOptions(2);
    TetMesh mesh;
    if (!makeVolumeMesh(o, "", mesh).empty()) return state.SkipWithError("meshing failed");
    const ElementGeometry geometry = computeElementGeometry(mesh);
    const Eigen::MatrixXd U = Eigen::MatrixXd::Random(3 * mesh.numVertices(), o.modes);
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(computeReducedPolynomial(mesh, geometry, o.material, U, 1.0, threads));
    state.counters["tets"] = mesh.numTets();
    state.counters["threads"] = threads;
}

// The big-input figures of doc/scaling.md: the polynomial's cost per element
// at r = 30 and 60 (one thread, a small blob, a random basis), and the
// modal analysis of a blob of 6 N^3 tetrahedra with 60 modes.
void polynomialPerElement(benchmark::State& state) {
    PrepOptions o = demoOptions(2);
    o.elements = 6;  // 1296 tetrahedra: several blocks
    TetMesh mesh;
    if (!makeVolumeMesh(o, "", mesh).empty()) return state.SkipWithError("meshing failed");
    const ElementGeometry geometry = computeElementGeometry(mesh);
    const Eigen::MatrixXd U = Eigen::MatrixXd::Random(3 * mesh.numVertices(), state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(computeReducedPolynomial(mesh, geometry, o.material, U, 1.0, 1));
    state.counters["tets"] = mesh.numTets();
    state.counters["us_per_tet"] = benchmark::Counter(mesh.numTets() * 1e-6, benchmark::Counter::kIsRate |
                                                                                  benchmark::Counter::kInvert);
}

// The anchored stiffness of a blob of 6 N^3 tetrahedra and its lumped mass.
struct AnchoredBlob {
    explicit AnchoredBlob(int n) {
        o.elements = n;
        ok = makeVolumeMesh(o, "", mesh).empty();
        if (!ok) return;
        const ElementGeometry geometry = computeElementGeometry(mesh);
        int numFixed = 0;
        fixed = fixedVertices(o, mesh, numFixed);
        K = assembleStiffness(mesh, geometry, o.material);
        mass = assembleLumpedMass(mesh, geometry, o.material);
    }
    PrepOptions o = demoOptions(2);
    TetMesh mesh;
    bool ok = false;
    std::vector<bool> fixed;
    Eigen::SparseMatrix<double> K;
    Eigen::VectorXd mass;
};

void modalAnalysis(benchmark::State& state) {
    const AnchoredBlob blob(static_cast<int>(state.range(0)));
    if (!blob.ok) return state.SkipWithError("meshing failed");
    Modes modes;
    for (auto _ : state) {
        modes = {};
        if (!computeModes(blob.K, blob.mass, blob.fixed, 60, modes).empty()) state.SkipWithError("no modes");
    }
    state.counters["tets"] = blob.mesh.numTets();
    state.counters["solves"] = static_cast<double>(modes.solves);
}

// The factorisation of the anchored stiffness alone: ours (supernodal, 1)
// against Eigen's simplicial Cholesky (0), which the modal analysis used
// before.
void stiffnessFactorisation(benchmark::State& state) {
    const AnchoredBlob blob(static_cast<int>(state.range(0)));
    if (!blob.ok) return state.SkipWithError("meshing failed");
    int numFree = 0;
    const std::vector<int> freeIndex = freeDofIndex(blob.fixed, static_cast<int>(blob.K.rows()), numFree);
    const Eigen::SparseMatrix<double> Kf = restrictToFree(blob.K, freeIndex, numFree);
    double entries = 0.0;
    for (auto _ : state) {
        if (state.range(1) == 1) {
            const SparseCholesky factor(Kf);
            if (!factor.ok()) state.SkipWithError("not positive definite");
            entries = factor.factorEntries();
        } else {
            const Eigen::SimplicialLLT<Eigen::SparseMatrix<double>> factor(Kf);
            if (factor.info() != Eigen::Success) state.SkipWithError("not positive definite");
            entries = static_cast<double>(factor.matrixL().nestedExpression().nonZeros());
        }
    }
    state.counters["tets"] = blob.mesh.numTets();
    state.counters["factor_entries"] = entries;
}

// The polynomial step of the large demo scene as hapticsim-prep runs it,
// alone or under mpirun with N ranks, on T threads each: its time from the
// tool's summary. One command gives both goals' ratios: (1 rank, 1 thread)
// over (1, 2) and over (2, 1).
void polynomialSpeedUp(benchmark::State& state) {
    const int ranks = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
    const std::string out = (std::filesystem::temp_directory_path() / "hapticsim-bench-speedup").string();
    std::string command = std::string(HAPTICSIM_PREP) +
                          " blob --young 2000 --modes 30 --derivatives 4 --points 3000 --field-resolution 32"
                          " --tool ring --threads " +
                          std::to_string(threads) + " --out " + out + " 2>&1";
    if (ranks > 1)
        command = "OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 mpirun --oversubscribe -n " +
                  std::to_string(ranks) + " " + command;
    for (auto _ : state) {
        std::filesystem::remove_all(out);
        double seconds = -1.0;
        if (std::FILE* p = popen(command.c_str(), "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, p)) std::sscanf(line, "  Reduced polynomial %lf s", &seconds);
            if (pclose(p) != 0) seconds = -1.0;
        }
        if (seconds < 0) return state.SkipWithError(("no polynomial time from: " + command).c_str());
        state.SetIterationTime(seconds);
    }
    std::filesystem::remove_all(out);
    state.counters["ranks"] = ranks;
    state.counters["threads"] = threads;
}

}  // namespace

BENCHMARK(polynomialSpeedUp)
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({2, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(polynomialPerElement)->Arg(30)->Arg(60)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(modalAnalysis)->Arg(16)->Arg(24)->Arg(32)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
// Eigen's factorisation of the largest blob takes too long to run routinely.
BENCHMARK(stiffnessFactorisation)
    ->Args({16, 0})
    ->Args({24, 0})
    ->Args({16, 1})
    ->Args({24, 1})
    ->Args({32, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// 0 small, 1 medium, 2 large.
BENCHMARK(scenePreparation)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(reducedPolynomial)->Arg(1)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
