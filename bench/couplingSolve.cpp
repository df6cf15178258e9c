// The coupling's singular-value solve on a 6x6 system of the form contact
// produces (the spring, three contact normals, a twisted torsional spring),
// beside its same-run peer: LAPACK's sgesvd on the same matrix, as the
// solve called it before. Also the 3x3 solve. Second argument 1: the spring
// gone slack (a saturated spring far out), so the system is of rank 2 and
// the solve takes the decomposition instead of its full-rank shortcut.

#include "reduced/lapack.h"
#include "servo/virtualCoupling.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

std::vector<float> couplingSystem(int n, bool slack) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> a(n * n, 0.0f);
    for (int i = 0; i < n; i++) a[i + n * i] = slack ? 0.0f : -2.0f;
    for (int contact = 0; contact < (slack ? 2 : 3); contact++) {
        float v[6];
        for (int i = 0; i < n; i++) v[i] = uniform(random);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) a[i + n * j] -= 500.0f * v[i] * v[j];
    }
    if (n == 6)
        for (int i = 0; i < 3; i++) {
            a[(3 + i) + n * (3 + (i + 1) % 3)] += 0.2f;
            a[(3 + (i + 1) % 3) + n * (3 + i)] -= 0.2f;
        }
    return a;
}

void couplingSolve(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> a = couplingSystem(n, state.range(1) != 0);
    const float b[6] = {1, 2, 3, 4, 5, 6}, target[6] = {0.1f, 0.2f, 0.3f, 0.01f, 0.02f, 0.03f};
    float x[6];
    for (auto _ : state) {
        benchmark::DoNotOptimize(singularValueSolve(n, a.data(), b, target, 0.002f, n, x));
        benchmark::DoNotOptimize(x[0]);
    }
}

// The peer: the decomposition alone, with LAPACK.
void lapackSvd(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    const std::vector<float> a = couplingSystem(n, state.range(1) != 0);
    float A[36], sigma[6], U[36], VT[36], work[402];
    const int lwork = 402;
    const char job = 'A';
    int info = 0;
    for (auto _ : state) {
        for (int k = 0; k < n * n; k++) A[k] = a[k];
        sgesvd_(&job, &job, &n, &n, A, &n, sigma, U, &n, VT, &n, work, &lwork, &info, 1, 1);
        benchmark::DoNotOptimize(sigma[0]);
    }
}

}  // namespace

BENCHMARK(couplingSolve)->ArgsProduct({{3, 6}, {0, 1}});
BENCHMARK(lapackSvd)->ArgsProduct({{3, 6}, {0, 1}});

BENCHMARK_MAIN();
