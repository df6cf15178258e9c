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
#include "servo/symmetricJacobi.h"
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

// What a decomposition through the Gram matrix resolves: G = A^T A carries
// rounding of DBL_EPSILON sigma_0^2, so a singular value s is known within
// about that / s and a left vector (A v / s) within that / s^2. Systems
// whose singular values span less than about 1e4 need no allowance.
constexpr double kGramRounding = 4e-16;

// Singular values as LAPACK's to single precision of the largest; U and V
// orthonormal and U diag(sigma) V^T = A. With a start, the decomposition
// that begins from it (and updates it). gramRounding: 0, or kGramRounding
// to allow for what the Gram matrix resolves.
void expectDecomposition(int n, const std::vector<float>& a, const std::string& name,
                         CouplingSvdStart* start = nullptr, double gramRounding = 0.0) {
    SCOPED_TRACE(name);
    double sigma[6], U[36], V[36];
    ASSERT_EQ(start ? couplingSvd(n, a.data(), *start, sigma, U, V) : couplingSvd(n, a.data(), sigma, U, V), 0);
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
            const double smaller = sigma[std::max(i, j)];
            if (smaller > 1e-6 * scale) {
                EXPECT_NEAR(uu, i == j, 1e-9 + gramRounding * (scale / smaller) * (scale / smaller));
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

using Decomposition = int (*)(int n, const float* a, double* sigma, double* U, double* V);

// The decomposition from scratch, the reference for one that starts from
// the previous tick's vectors.
int decompositionFromScratch(int n, const float* a, double* sigma, double* U, double* V) {
    return couplingSvd(n, a, sigma, U, V);
}

// The solve (its full-rank shortcut or the decomposition) and a reference
// decomposition (by default the Jacobi decomposition it replaced) give the
// same singular values, the same rank for every threshold and previous
// rank, and the same step. With a start, the decomposition and the first
// solve begin from it.
void expectAsTheJacobiSolve(int n, const std::vector<float>& a, const std::string& name,
                            CouplingSvdStart* fromStart = nullptr, Decomposition reference = jacobiReferenceSvd,
                            double gramRounding = 0.0) {
    SCOPED_TRACE(name);
    double sigma[6], U[36], V[36], sigmaRef[6], URef[36], VRef[36];
    CouplingSvdStart start = fromStart ? *fromStart : CouplingSvdStart{};
    ASSERT_EQ(fromStart ? couplingSvd(n, a.data(), *fromStart, sigma, U, V) : couplingSvd(n, a.data(), sigma, U, V),
              0);
    ASSERT_EQ(reference(n, a.data(), sigmaRef, URef, VRef), 0);
    const double scale = std::max(1e-30, sigmaRef[0]);
    for (int i = 0; i < n; i++)
        EXPECT_NEAR(sigma[i], sigmaRef[i],
                    1e-12 * scale + gramRounding * scale * scale / std::max(sigmaRef[i], 1e-8 * scale))
            << i;
    const float b[6] = {1.0f, -2.0f, 0.5f, 0.25f, -1.5f, 3.0f};
    const float target[6] = {0.1f, 0.2f, -0.3f, 0.01f, -0.02f, 0.03f};
    const double taus[4] = {0.5 * scale, 1e-2 * scale, 1e-3 * scale, 1e-5 * scale};
    int solvedRank[4][7];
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

namespace {

// The coupling's form with its contact normals turned by `angle` from v
// towards w: a spring (slack or not), contacts, the torsional skew part.
std::vector<float> turningSystem(int n, bool slack, float angle, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> a(n * n, 0.0f);
    for (int i = 0; i < n; i++) a[i + n * i] = slack ? 0.0f : -2.0f;
    for (int contact = 0; contact < (slack ? 2 : 3); contact++) {
        float v[6], w[6];
        for (int i = 0; i < n; i++) v[i] = uniform(random);
        for (int i = 0; i < n; i++) w[i] = uniform(random);
        for (int i = 0; i < n; i++) v[i] = std::cos(angle) * v[i] + std::sin(angle) * w[i];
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

// An n x n column-major float A with A^T A near the matrix of eigenvalues
// lambda and eigenvectors the rows of the orthonormal E (A = diag(sqrt
// lambda) E), and G = A^T A of the float A, row-major in double.
struct GramSystem {
    std::vector<float> a;
    std::vector<double> G;
};

GramSystem gramWith(int n, const std::vector<double>& lambda, const std::vector<double>& E) {
    GramSystem s{std::vector<float>(n * n), std::vector<double>(n * n, 0.0)};
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) s.a[i + n * j] = float(std::sqrt(lambda[i]) * E[n * i + j]);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            for (int k = 0; k < n; k++) s.G[n * i + j] += double(s.a[k + n * i]) * double(s.a[k + n * j]);
    return s;
}

// An orthonormal basis: rows of the product of plane rotations by the
// given angle in every plane (i, j), i < j.
std::vector<double> rotatedBasis(int n, double angle, const std::vector<double>& from) {
    std::vector<double> E = from;
    for (int i = 0; i + 1 < n; i++)
        for (int j = i + 1; j < n; j++) {
            const double c = std::cos(angle), s = std::sin(angle * (1 + i + j) / n);
            const double cs = std::sqrt(c * c + s * s);
            for (int k = 0; k < n; k++) {
                const double ei = E[n * i + k], ej = E[n * j + k];
                E[n * i + k] = (c * ei - s * ej) / cs;
                E[n * j + k] = (s * ei + c * ej) / cs;
            }
        }
    return E;
}

std::vector<double> identity(int n) {
    std::vector<double> E(n * n, 0.0);
    for (int i = 0; i < n; i++) E[n * i + i] = 1.0;
    return E;
}

}  // namespace

// Started from a basis near the eigenvectors, the sweeps settle to an
// orthonormal set of eigenvectors: with eigenvalues spread, repeated, zero
// (a lost rank) and nearly equal, and with starts from a rounding error to
// a hundredth of a radian away (every kind of rotation the sweeps take).
// A start that is far off is refused, so the caller decomposes from scratch.
TEST(SymmetricJacobi, SettlesFromACloseStartAndRefusesAFarOne) {
    struct Case {
        const char* name;
        std::vector<double> lambda;
    };
    const std::vector<Case> cases = {
        {"spread 3", {2.5e6, 7e5, 3.0}},
        {"spread 6", {2.5e6, 7e5, 4e3, 0.07, 2e-3, 1e-6}},
        {"lost rank 6", {2.5e6, 7e5, 0.0676, 0.0676, 0.0, 0.0}},
        {"nearly equal 6", {1.0, 1.0 + 1e-9, 0.5, 0.5 + 1e-12, 0.25, 1e-3}},
        {"all equal 3", {4.0, 4.0, 4.0}},
    };
    for (const Case& c : cases) {
        const int n = int(c.lambda.size());
        const std::vector<double> E = rotatedBasis(n, 0.7, identity(n));
        const GramSystem system = gramWith(n, c.lambda, E);
        const std::vector<double>& G = system.G;
        double scale = 0;
        for (double l : c.lambda) scale = std::max(scale, std::abs(l));
        for (double offBy : {0.0, 1e-9, 1e-6, 1e-4, 3e-3}) {
            SCOPED_TRACE(std::string(c.name) + " start off by " + std::to_string(offBy));
            const std::vector<double> start = rotatedBasis(n, offBy, E);
            double vectors[36];
            ASSERT_TRUE(jacobiFromStart(n, system.a.data(), start.data(), vectors));
            for (int i = 0; i < n; i++) {
                // G v = (v^T G v) v, and the vectors orthonormal.
                double Gv[6] = {}, rayleigh = 0;
                for (int j = 0; j < n; j++)
                    for (int k = 0; k < n; k++) Gv[j] += G[n * j + k] * vectors[n * i + k];
                for (int j = 0; j < n; j++) rayleigh += vectors[n * i + j] * Gv[j];
                for (int j = 0; j < n; j++) EXPECT_NEAR(Gv[j], rayleigh * vectors[n * i + j], 1e-14 * scale);
                for (int k = 0; k < n; k++) {
                    double dot = 0;
                    for (int j = 0; j < n; j++) dot += vectors[n * i + j] * vectors[n * k + j];
                    EXPECT_NEAR(dot, i == k, 1e-14);
                }
            }
        }
        double vectors[36];
        const std::vector<double> far = rotatedBasis(n, 0.3, E);
        if (c.name != std::string("all equal 3")) {  // every basis diagonalises a multiple of I
            EXPECT_FALSE(jacobiFromStart(n, system.a.data(), far.data(), vectors)) << c.name;
        }
    }
}

// Tick after tick, as the servo calls it: a contact turning by 0.2 degrees
// a tick (the decomposition starts from the previous tick's vectors), with
// jumps to unrelated systems and a switch between the 3x3 and 6x6 solves
// (a start of no use, decomposed from scratch). Every tick decomposes as
// LAPACK does and decides and steps as the decomposition from scratch (the
// Jacobi reference does not settle on the slack spring's lost rank). The
// slack system's singular values span 1e8 (its lost directions are float
// rounding of A), so the comparisons allow what the Gram matrix resolves.
TEST(VirtualCouplingSvd, StartsFromThePreviousTickAndSurvivesJumps) {
    std::mt19937 random(13);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    CouplingSvdStart start;
    for (int n : {3, 6})
        for (bool slack : {true, false})
            for (int tick = 0; tick < 120; tick++) {
                const std::string name = std::to_string(n) + (slack ? " slack " : " ") + std::to_string(tick);
                std::vector<float> a = turningSystem(n, slack, 0.2f * 3.14159265f / 180.0f * float(tick), 5);
                if (tick % 40 == 39)
                    for (float& x : a) x = uniform(random);  // a jump, and back on the next tick
                expectDecomposition(n, a, name, &start, kGramRounding);
                expectAsTheJacobiSolve(n, a, name, &start, decompositionFromScratch, kGramRounding);
            }
}
