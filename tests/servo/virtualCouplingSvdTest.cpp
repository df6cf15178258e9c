// The coupling's Jacobi decomposition against LAPACK's: the same singular
// values on the coupling tests' systems and on random ones (general, of the
// coupling's own form, and nearly singular), and a true decomposition.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "reduced/lapack.h"
#include "servo/virtualCouplingSvd.h"

namespace {

std::vector<float> lapackSingularValues(int n, const float* a) {
    std::vector<float> A(a, a + n * n), sigma(n), U(n * n), VT(n * n), work(402);
    const int lwork = 402;
    int info = 0;
    const char job = 'A';
    sgesvd_(&job, &job, &n, &n, A.data(), &n, sigma.data(), U.data(), &n, VT.data(), &n, work.data(), &lwork,
            &info, 1, 1);
    EXPECT_EQ(info, 0);
    return sigma;
}

// Singular values as LAPACK's to single precision of the largest; U and V
// orthonormal and U diag(sigma) V^T = A.
void expectDecomposition(int n, const std::vector<float>& a, const std::string& name) {
    SCOPED_TRACE(name);
    double sigma[6], U[36], V[36];
    ASSERT_EQ(jacobiSvd(n, a.data(), sigma, U, V), 0);
    const std::vector<float> reference = lapackSingularValues(n, a.data());
    const double scale = std::max(1e-30, double(reference[0]));
    for (int i = 0; i < n; i++) {
        EXPECT_NEAR(sigma[i], reference[i], 2e-6 * scale) << i;
        if (i > 0) {
            EXPECT_GE(sigma[i - 1], sigma[i]);
        }
    }
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            double vv = 0, uu = 0, product = 0;
            for (int k = 0; k < n; k++) {
                vv += V[n * i + k] * V[n * j + k];
                uu += U[n * i + k] * U[n * j + k];
                product += U[n * k + i] * sigma[k] * V[n * k + j];
            }
            EXPECT_NEAR(vv, i == j, 1e-12);
            if (sigma[std::max(i, j)] > 1e-6 * scale) {
                EXPECT_NEAR(uu, i == j, 1e-9);
            }
            EXPECT_NEAR(product, a[i + n * j], 1e-12 * scale);
        }
}

// Column-major n x n from a row-major list.
std::vector<float> columnMajor(int n, std::vector<float> rows) {
    std::vector<float> a(n * n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) a[i + n * j] = rows[n * i + j];
    return a;
}

}  // namespace

TEST(VirtualCouplingSvd, MatchesLapackOnTheCouplingTestsSystems) {
    const float k = 2.0f;
    for (int n : {3, 6})
        for (float smallest : {1.0f, 0.002f, 0.00101f, 0.0005f, 0.00005f, 0.0f}) {
            std::vector<float> a(n * n, 0.0f);
            for (int i = 0; i < n; i++) a[i + n * i] = -k;
            a[(n - 1) * (n + 1)] = -k * smallest;
            expectDecomposition(n, a, "diagonal " + std::to_string(n) + " " + std::to_string(smallest));
        }
    // A rotated object: the torsional spring's skew part, w = 0.9.
    expectDecomposition(3, columnMajor(3, {-1.5f, 0.3f, -0.1f, -0.3f, -1.5f, 0.2f, 0.1f, -0.2f, -1.5f}), "skew");
}

TEST(VirtualCouplingSvd, MatchesLapackOnRandomSystems) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (int trial = 0; trial < 200; trial++) {
        const int n = trial % 2 ? 6 : 3;
        std::vector<float> a(n * n);
        for (float& x : a) x = uniform(random);
        expectDecomposition(n, a, "general " + std::to_string(trial));

        // The coupling's form: a spring -k I, a contact stiffness of low
        // rank (a few contact normals n n^T, force and torque), a skew
        // torsional part. Large contact stiffness against the spring.
        std::vector<float> c(n * n, 0.0f);
        for (int i = 0; i < n; i++) c[i + n * i] = -2.0f;
        for (int contact = 0; contact < trial % 3 + 1; contact++) {
            float v[6];
            for (int i = 0; i < n; i++) v[i] = uniform(random);
            for (int i = 0; i < n; i++)
                for (int j = 0; j < n; j++) c[i + n * j] -= 500.0f * v[i] * v[j];
        }
        if (n == 6)
            for (int i = 0; i < 3; i++) {
                c[(3 + i) + n * (3 + (i + 1) % 3)] += 0.2f * uniform(random);
                c[(3 + (i + 1) % 3) + n * (3 + i)] -= 0.2f * uniform(random);
            }
        expectDecomposition(n, c, "coupling form " + std::to_string(trial));

        // Nearly singular: two columns almost equal.
        std::vector<float> s = a;
        for (int i = 0; i < n; i++) s[i + n * (n - 1)] = s[i] * (1.0f + 1e-4f * uniform(random));
        expectDecomposition(n, s, "nearly singular " + std::to_string(trial));
    }
}

// A value that is not finite never lets the rotations settle.
TEST(VirtualCouplingSvd, ReportsANonFiniteMatrix) {
    for (float bad : {NAN, INFINITY}) {
        std::vector<float> a(36, 1.0f);
        a[7] = bad;
        double sigma[6], U[36], V[36];
        EXPECT_EQ(jacobiSvd(6, a.data(), sigma, U, V), 15) << bad;
    }
}
