// The coupling's decomposition against LAPACK's: the same singular values
// on the coupling tests' systems and on random ones (general, of the
// coupling's own form, and nearly singular), and a true decomposition; and
// against the Jacobi decomposition it replaced: the same ranks and steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "reduced/lapack.h"
#include "servo/jacobiReferenceSvd.h"
#include "servo/virtualCoupling.h"
#include "servo/virtualCouplingSvd.h"
#include "support/captureStdout.h"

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
    ASSERT_EQ(couplingSvd(n, a.data(), sigma, U, V), 0);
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


// Exactly rank-deficient n x n matrices: a sum of `rank` outer products of
// small integer vectors (every entry exact in float), or a repeated column.
std::vector<float> deficientSystem(int n, int rank, std::mt19937& random) {
    std::uniform_int_distribution<int> small(-3, 3);
    std::vector<float> a(n * n, 0.0f);
    for (int term = 0; term < rank; term++) {
        float u[6], v[6];
        for (int i = 0; i < n; i++) {
            u[i] = float(small(random));
            v[i] = float(small(random));
        }
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) a[i + n * j] += u[i] * v[j];
    }
    return a;
}

// The solve (its full-rank shortcut or the decomposition) and the Jacobi
// decomposition it replaced give the same singular values, the same rank
// for every threshold and previous rank, and the same step.
void expectAsTheJacobiSolve(int n, const std::vector<float>& a, const std::string& name) {
    SCOPED_TRACE(name);
    double sigma[6], U[36], V[36], sigmaRef[6], URef[36], VRef[36];
    ASSERT_EQ(couplingSvd(n, a.data(), sigma, U, V), 0);
    ASSERT_EQ(jacobiReferenceSvd(n, a.data(), sigmaRef, URef, VRef), 0);
    const double scale = std::max(1e-30, sigmaRef[0]);
    for (int i = 0; i < n; i++) EXPECT_NEAR(sigma[i], sigmaRef[i], 1e-12 * scale) << i;
    const float b[6] = {1.0f, -2.0f, 0.5f, 0.25f, -1.5f, 3.0f};
    const float target[6] = {0.1f, 0.2f, -0.3f, 0.01f, -0.02f, 0.03f};
    const double taus[4] = {0.5 * scale, 1e-2 * scale, 1e-3 * scale, 1e-5 * scale};
    int solvedRank[4][7];
    CouplingSvdStart start;  // every call after the first starts from the previous one
    float x[4][7][6];
    captureStdout([&] {  // the rank messages
        for (int t = 0; t < 4; t++)
            for (int previousRank = 0; previousRank <= n; previousRank++)
                solvedRank[t][previousRank] =
                    singularValueSolve(n, a.data(), b, target, float(taus[t]), previousRank, start,
                                       x[t][previousRank]);
    });
    for (int t = 0; t < 4; t++)
        for (int previousRank = 0; previousRank <= n; previousRank++) {
            SCOPED_TRACE(std::to_string(taus[t] / scale) + " " + std::to_string(previousRank));
            const int rank = couplingRank(n, sigmaRef, float(taus[t]), previousRank);
            ASSERT_EQ(solvedRank[t][previousRank], rank);
            float xRef[6];
            rankLimitedStep(n, rank, sigmaRef, URef, VRef, b, target, xRef);
            // The inverse on the kept directions scales rounding by up to
            // sigma_0 / sigma_(rank-1).
            const double amplification = rank > 0 ? scale / sigmaRef[rank - 1] : 1.0;
            const double size = rank > 0 ? 6.0 / sigmaRef[rank - 1] + 1.0 : 1.0;
            for (int k = 0; k < n; k++) EXPECT_NEAR(x[t][previousRank][k], xRef[k], 1e-6 * amplification * size) << k;
        }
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
        EXPECT_EQ(couplingSvd(6, a.data(), sigma, U, V), 15) << bad;
    }
}

TEST(VirtualCouplingSvd, DecidesAndStepsAsTheJacobiSolve) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (int n : {3, 6}) {
        // The coupling tests' diagonal systems, at and around the threshold.
        for (float smallest : {1.0f, 0.002f, 0.00101f, 0.0005f, 0.00005f, 0.0f}) {
            std::vector<float> a(n * n, 0.0f);
            for (int i = 0; i < n; i++) a[i + n * i] = -2.0f;
            a[(n - 1) * (n + 1)] = -2.0f * smallest;
            expectAsTheJacobiSolve(n, a, "diagonal " + std::to_string(smallest));
        }
        for (int trial = 0; trial < 100; trial++) {
            std::vector<float> a(n * n);
            for (float& x : a) x = uniform(random);
            expectAsTheJacobiSolve(n, a, "general " + std::to_string(trial));
            // Nearly rank-deficient: small singular values from about 1e-4
            // of the largest up (below that the Jacobi rotations did not
            // settle: see the next test).
            for (int rank = 1; rank < n; rank++) {
                std::vector<float> d = deficientSystem(n, rank, random);
                const float noise = std::pow(10.0f, -float(trial % 3 + 1));
                for (float& x : d) x += noise * uniform(random);
                expectAsTheJacobiSolve(n, d, "nearly rank " + std::to_string(rank) + " " + std::to_string(trial));
            }
            // A repeated column and a zero column.
            for (int i = 0; i < n; i++) {
                a[i + n * (n - 1)] = a[i];
                a[i + n * (n / 2)] = 0.0f;
            }
            expectAsTheJacobiSolve(n, a, "repeated and zero column " + std::to_string(trial));
        }
    }
}

// An exactly or nearly rank-deficient system is decomposed. The Jacobi
// rotations never settled on one: two columns of A V whose lengths are
// rounding noise (or 1e-4 of the largest) stayed "not orthogonal" sweep after
// sweep, and the tick ended the process.
TEST(VirtualCouplingSvd, DecomposesExactlyRankDeficientSystems) {
    std::mt19937 random(5);
    for (int n : {3, 6})
        for (int trial = 0; trial < 20; trial++)
            for (int rank = 0; rank < n; rank++) {
                const std::vector<float> a = deficientSystem(n, rank, random);
                const std::string name = std::to_string(n) + " rank " + std::to_string(rank) + " " + std::to_string(trial);
                expectDecomposition(n, a, name);
                double sigma[6], U[36], V[36];
                ASSERT_EQ(couplingSvd(n, a.data(), sigma, U, V), 0);
                // The integer terms may combine to a lower rank, never a higher one.
                EXPECT_LE(couplingRank(n, sigma, float(1e-5 * std::max(1e-30, sigma[0])), 0), rank) << name;
                for (int i = rank; i < n; i++) EXPECT_LE(sigma[i], 1e-12 * sigma[0]) << name;
                if (rank > 0) {
                    std::vector<float> nearly = a;
                    for (float& x : nearly) x += 1e-4f * float(random() % 2001 - 1000) / 1000.0f;
                    expectDecomposition(n, nearly, "nearly " + name);
                }
            }
}
