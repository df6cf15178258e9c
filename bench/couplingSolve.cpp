// The coupling's singular-value solve on 6x6 systems of the form contact
// produces (the spring, contact normals, a twisted torsional spring), beside
// its same-run peer: LAPACK's sgesvd on the same matrices, as the solve
// called it before. Also the 3x3 solve. Second argument 1: the spring gone
// slack (a saturated spring far out), so the system has lost rank and the
// solve takes the decomposition instead of its full-rank shortcut.
//
// The solve runs as the servo calls it, tick after tick: over a contact
// that turns by 0.2 degrees and changes its stiffness by up to 1% per tick
// (the decomposition starts from the previous tick's), and, as its worst
// case, over unrelated systems every tick (couplingSolveJumps). Its own
// peer: the same solve decomposing every tick from scratch, as it did
// before it kept a start (couplingSolveFromScratch).

#include "reduced/lapack.h"
#include "servo/virtualCoupling.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kTicks = 1000;

// The system of tick t: each contact normal turns from v towards w.
std::vector<float> couplingSystem(int n, bool slack, int tick, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> a(n * n, 0.0f);
    for (int i = 0; i < n; i++) a[i + n * i] = slack ? 0.0f : -2.0f;
    const float angle = 0.2f * 3.14159265f / 180.0f * float(tick);
    for (int contact = 0; contact < (slack ? 2 : 3); contact++) {
        float v[6], w[6], turned[6];
        for (int i = 0; i < n; i++) v[i] = uniform(random);
        for (int i = 0; i < n; i++) w[i] = uniform(random);
        for (int i = 0; i < n; i++) turned[i] = std::cos(angle) * v[i] + std::sin(angle) * w[i];
        const float stiffness = 500.0f * (1.0f + 0.01f * std::sin(0.37f * float(tick + contact)));
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) a[i + n * j] -= stiffness * turned[i] * turned[j];
    }
    if (n == 6)
        for (int i = 0; i < 3; i++) {
            a[(3 + i) + n * (3 + (i + 1) % 3)] += 0.2f;
            a[(3 + (i + 1) % 3) + n * (3 + i)] -= 0.2f;
        }
    return a;
}

// kTicks systems, one after another: a turning contact, or (jumps) a new
// contact every tick.
std::vector<std::vector<float>> systemSequence(int n, bool slack, bool jumps) {
    std::vector<std::vector<float>> systems;
    for (int t = 0; t < kTicks; t++)
        systems.push_back(jumps ? couplingSystem(n, slack, 0, 100 + t) : couplingSystem(n, slack, t, 7));
    return systems;
}

void solveSequence(benchmark::State& state, bool jumps, bool fromScratch) {
    const int n = static_cast<int>(state.range(0));
    const auto systems = systemSequence(n, state.range(1) != 0, jumps);
    const float b[6] = {1, 2, 3, 4, 5, 6}, target[6] = {0.1f, 0.2f, 0.3f, 0.01f, 0.02f, 0.03f};
    float x[6];
    int rank = n, tick = 0, lowestRank = n;
    CouplingSvdStart start;
    for (auto _ : state) {
        // Back and forth, so the turning contact never jumps.
        const int period = tick % (2 * kTicks);
        const int index = period < kTicks ? period : 2 * kTicks - 1 - period;
        if (fromScratch) start.n = 0;
        rank = singularValueSolve(n, systems[index].data(), b, target, 0.002f, rank, start, x);
        lowestRank = rank < lowestRank ? rank : lowestRank;
        benchmark::DoNotOptimize(x[0]);
        tick++;
    }
    state.counters["lowest_rank"] = lowestRank;
}

void couplingSolve(benchmark::State& state) { solveSequence(state, false, false); }
void couplingSolveJumps(benchmark::State& state) { solveSequence(state, true, false); }
void couplingSolveFromScratch(benchmark::State& state) { solveSequence(state, false, true); }

// The peer: the decomposition alone, with LAPACK, on the turning contact.
void lapackSvd(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    const auto systems = systemSequence(n, state.range(1) != 0, false);
    float A[36], sigma[6], U[36], VT[36], work[402];
    const int lwork = 402;
    const char job = 'A';
    int info = 0, tick = 0;
    for (auto _ : state) {
        const std::vector<float>& a = systems[tick++ % kTicks];
        for (int k = 0; k < n * n; k++) A[k] = a[k];
        sgesvd_(&job, &job, &n, &n, A, &n, sigma, U, &n, VT, &n, work, &lwork, &info, 1, 1);
        benchmark::DoNotOptimize(sigma[0]);
    }
}

}  // namespace

BENCHMARK(couplingSolve)->ArgsProduct({{3, 6}, {0, 1}});
BENCHMARK(couplingSolveJumps)->ArgsProduct({{3, 6}, {1}});
BENCHMARK(couplingSolveFromScratch)->ArgsProduct({{3, 6}, {1}});
BENCHMARK(lapackSvd)->ArgsProduct({{3, 6}, {0, 1}});

BENCHMARK_MAIN();
