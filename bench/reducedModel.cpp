// The reduced model's servo-rate work: one implicit Newmark step with the
// cubic polynomial force model (plain, fused and gradient) and, as the
// same-run peer, the step written plainly with Eigen; and the step's parts;
// r = 10 ... 60.
// "median_us" is the median of the individually timed calls.

#include "eigenNewmarkStep.h"
#include "reduced/fusedPolynomialForceModel.h"
#include "reduced/gradientPolynomialForceModel.h"
#include "reduced/reducedNewmarkSolver.h"
#include "tests/reduced/polynomialFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

PolynomialModel makeModel(int r) {
    return PolynomialModel(randomConservativePolynomial(r, 1234, 0.1 / r));
}

// Times each call of `work` and reports the median besides the mean.
template <class Work>
void timeEachCall(benchmark::State& state, Work&& work) {
    std::vector<double> micros;
    micros.reserve(1 << 20);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        if (micros.size() < micros.capacity())
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    if (micros.empty()) return;
    std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["best_us"] = *std::min_element(micros.begin(), micros.end());
}

// The external force of step `step`: a slow swing of a fixed pattern.
struct SwingingForce {
    explicit SwingingForce(int r) : pattern(r), force(r) {
        for (int i = 0; i < r; i++) pattern[i] = 20.0 * std::sin(1.0 + i);
    }
    const double* at(long step) {
        const double phase = std::cos(0.01 * step);
        for (std::size_t i = 0; i < pattern.size(); i++) force[i] = phase * pattern[i];
        return force.data();
    }
    std::vector<double> pattern, force;
};

// The scene-assembly settings: Cholesky, one iteration, average acceleration.
constexpr double kTimestep = 0.001, kDampingMass = 1.0, kDampingStiffness = 0.01, kScaling = 100.0;

template <class ForceModel>
void newmarkStep(benchmark::State& state) {
    const int r = static_cast<int>(state.range(0));
    PolynomialModel model = makeModel(r);
    ForceModel forces(model.cubic, model.stiffness);
    std::vector<double> M(r * r);
    for (int i = 0; i < r; i++) M[i * r + i] = 1;
    ReducedNewmarkSolver solver(r, kTimestep, M.data(), &forces, 2, kDampingMass, kDampingStiffness,
                                1, 1e-6, 0.25, 0.5);
    solver.setInternalForceScaling(kScaling);
    SwingingForce force(r);
    long step = 0;
    timeEachCall(state, [&] {
        solver.applyExternalForces(force.at(step++));
        if (solver.advanceTimestep() != 0) state.SkipWithError("solver failed");
    });
    benchmark::DoNotOptimize(solver.q()[0]);
}

// The peer: the same step in plain Eigen.
void eigenNewmarkStep(benchmark::State& state) {
    const int r = static_cast<int>(state.range(0));
    PolynomialModel model = makeModel(r);
    EigenNewmarkStep solver(model.cubic, model.stiffness, kTimestep, kDampingMass, kDampingStiffness,
                            kScaling);
    SwingingForce force(r);
    long step = 0;
    timeEachCall(state, [&] { solver.step(Eigen::Map<const Eigen::VectorXd>(force.at(step++), r)); });
    benchmark::DoNotOptimize(solver.q()[0]);
}

std::vector<double> someCoordinates(int r) {
    std::vector<double> q(r);
    for (int i = 0; i < r; i++) q[i] = 0.1 * std::cos(0.7 * i);
    return q;
}

void stiffnessEvaluate(benchmark::State& state) {
    const int r = static_cast<int>(state.range(0));
    PolynomialModel model = makeModel(r);
    std::vector<double> q = someCoordinates(r), K(r * r);
    timeEachCall(state, [&] { model.stiffness.evaluate(q.data(), K.data()); });
    benchmark::DoNotOptimize(K[0]);
}

void forceEvaluate(benchmark::State& state) {
    const int r = static_cast<int>(state.range(0));
    PolynomialModel model = makeModel(r);
    std::vector<double> q = someCoordinates(r), f(r);
    timeEachCall(state, [&] { model.cubic.evaluate(q.data(), f.data()); });
    benchmark::DoNotOptimize(f[0]);
}

// Both, as the integrator asks for them: with the plain model the two
// coefficient tables together no longer fit in the core's cache from r = 30.
template <class ForceModel>
void forcesAndStiffness(benchmark::State& state) {
    const int r = static_cast<int>(state.range(0));
    PolynomialModel model = makeModel(r);
    ForceModel forces(model.cubic, model.stiffness);
    std::vector<double> q = someCoordinates(r), f(r), K(r * r);
    timeEachCall(state, [&] { forces.computeForcesAndStiffness(q.data(), f.data(), K.data()); });
    benchmark::DoNotOptimize(K[0]);
}

}  // namespace

BENCHMARK_TEMPLATE(newmarkStep, PolynomialForceModel)->DenseRange(10, 60, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(newmarkStep, FusedPolynomialForceModel)->DenseRange(10, 60, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(newmarkStep, GradientPolynomialForceModel)->DenseRange(10, 60, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK(eigenNewmarkStep)->DenseRange(10, 60, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK(stiffnessEvaluate)->DenseRange(10, 40, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK(forceEvaluate)->DenseRange(10, 40, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(forcesAndStiffness, PolynomialForceModel)->DenseRange(10, 40, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(forcesAndStiffness, FusedPolynomialForceModel)->DenseRange(10, 40, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(forcesAndStiffness, GradientPolynomialForceModel)->DenseRange(10, 40, 10)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
