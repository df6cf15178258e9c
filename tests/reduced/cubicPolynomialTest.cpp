/*
 * Checks the reduced cubic forces and their stiffness against results worked out another way:
 * closed forms, a plain sum over monomials and central differences. The pair and triple numbering
 * is tested first, because the coefficient blocks are addressed through it: each force component
 * owns one row of numPairs(r) quadratic and numTriples(r) cubic coefficients. The file tests write
 * bytes built by the fixture into a temporary folder and load them again. A refused file ends the
 * process, so those loads run inside death tests.
 */
#include "reduced/cubicPolynomialForces.h"
#include "reduced/polynomialForceModel.h"
#include "reduced/polynomialIndex.h"
#include "reduced/stiffnessPolynomial.h"
#include "polynomialFixture.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Model = PolynomialModel;

// Builds a polynomial whose only nonzero coefficient belongs to q_a q_b q_c in one force
// component. The indices must satisfy a <= b <= c, the only order that is numbered. For r = 2 the
// triples are 000, 001, 011, 111, so (0, 1, 1) in component 0 sets entry 2 of 8.
CubicPolynomialForces singleCubicTerm(int r, int component, int a, int b, int c) {
    std::vector<double> C(std::size_t(r) * numTriples(r));
    C[std::size_t(component) * numTriples(r) + tripleIndex(a, b, c, r)] = 1.0;
    return CubicPolynomialForces(r, std::vector<double>(r * r), std::vector<double>(r * numPairs(r)),
                                 std::move(C));
}

}  // namespace

// The running counters p and t give the expected number of each pair and triple, so a gap, a
// repeat or a different order fails at once. The totals then confirm the row lengths: r = 2 has 3
// pairs and 4 triples, r = 5 has 15 and 35.
TEST(PolynomialIndex, EnumeratesPairsAndTriplesInLexicographicOrder) {
    for (int r : {1, 2, 5}) {
        int p = 0, t = 0;
        for (int a = 0; a < r; a++)
            for (int b = a; b < r; b++) {
                EXPECT_EQ(pairIndex(a, b, r), p++);
                for (int c = b; c < r; c++) EXPECT_EQ(tripleIndex(a, b, c, r), t++);
            }
        EXPECT_EQ(p, numPairs(r));
        EXPECT_EQ(t, numTriples(r));
    }
}

TEST(CubicPolynomial, SingleModeIsAScalarCubic) {
    const double k = 3, b = -2, c = 0.5;
    Model m(CubicPolynomialForces(1, {k}, {b}, {c}));
    // With one mode each block holds a single number. At q = -2 the force is -6 - 8 - 4 = -18 and
    // the stiffness 3 + 8 + 6 = 17.
    for (double q : {0.0, 1.0, -2.0, 0.3}) {
        EXPECT_DOUBLE_EQ(m.f({q})[0], k * q + b * q * q + c * q * q * q) << q;
        EXPECT_DOUBLE_EQ(m.K({q})[0], k + 2 * b * q + 3 * c * q * q) << q;
    }
}

TEST(CubicPolynomial, RepeatedIndexDoublesItsDerivative) {
    // f_0 = q0 q1^2 only.
    Model m(singleCubicTerm(2, 0, 0, 1, 1));
    const double q0 = 1.5, q1 = -0.7;
    std::vector<double> f = m.f({q0, q1}), K = m.K({q0, q1});
    EXPECT_DOUBLE_EQ(f[0], q0 * q1 * q1);
    EXPECT_DOUBLE_EQ(f[1], 0.0);
    EXPECT_DOUBLE_EQ(K[0], q1 * q1);
    // The derivative of q0 q1^2 by q1 carries the factor 2 from the repeated index: 2 * 1.5 * -0.7
    // = -2.1.
    EXPECT_DOUBLE_EQ(K[1], 2 * q0 * q1);
    // f_1 is zero, so its own derivative by q0 would be zero as well. The expected value is the
    // mirror of the entry above, because the stiffness is symmetric by construction.
    EXPECT_DOUBLE_EQ(K[2], 2 * q0 * q1);
    EXPECT_DOUBLE_EQ(K[3], 0.0);
}

TEST(CubicPolynomial, AtRestForceVanishesAndStiffnessIsTheLinearPart) {
    Model m(randomConservativePolynomial(6, 11));
    std::vector<double> zero(6, 0.0);
    for (double v : m.f(zero)) EXPECT_EQ(v, 0.0);
    // At q = 0 every higher term vanishes, so the match can be exact, with no tolerance.
    EXPECT_EQ(m.K(zero), m.cubic.linear());
}

TEST(CubicPolynomial, ForceMatchesDirectSumOfMonomials) {
    const int r = 4;
    Model m(randomConservativePolynomial(r, 5, 0.7));
    const std::vector<double> q = {0.3, -0.8, 1.1, 0.4};
    const auto& A = m.cubic.linear();
    const auto& B = m.cubic.quadratic();
    const auto& C = m.cubic.cubic();
    std::vector<double> f = m.f(q);
    // b starts at a and c at b, so each monomial is visited once and its coefficient already
    // carries the full weight of the product; there is no factor for reordered indices.
    for (int l = 0; l < r; l++) {
        double expected = 0;
        for (int a = 0; a < r; a++) {
            expected += A[l * r + a] * q[a];
            for (int b = a; b < r; b++) {
                expected += B[l * numPairs(r) + pairIndex(a, b, r)] * q[a] * q[b];
                for (int c = b; c < r; c++)
                    expected += C[l * numTriples(r) + tripleIndex(a, b, c, r)] * q[a] * q[b] * q[c];
            }
        }
        EXPECT_NEAR(f[l], expected, 1e-12 * (1 + std::abs(expected))) << l;
    }
}

TEST(CubicPolynomial, TangentStiffnessIsTheDerivativeOfTheForce) {
    const int r = 6;
    Model m(randomConservativePolynomial(r, 7, 0.5));
    const std::vector<double> q = {0.4, -0.3, 0.9, -1.2, 0.1, 0.6};
    std::vector<double> K = m.K(q);
    // For a cubic the truncation error is the third-order coefficient times the step squared,
    // about 1e-10, while rounding adds about 1e-16 / 1e-5 = 1e-11. Both stay far below the 1e-6
    // allowed.
    const double step = 1e-5;
    double differenceNorm = 0, norm = 0;
    for (int j = 0; j < r; j++) {
        std::vector<double> plus = q, minus = q;
        plus[j] += step;
        minus[j] -= step;
        std::vector<double> fp = m.f(plus), fm = m.f(minus);
        for (int i = 0; i < r; i++) {
            const double central = (fp[i] - fm[i]) / (2 * step);
            // Compares the derivative of force i by q[j]. One symmetric matrix can match all of
            // these only if the forces are the gradient of an energy, hence the conservative
            // polynomial.
            differenceNorm += std::pow(K[j * r + i] - central, 2);
            norm += central * central;
        }
    }
    // The error is measured over the whole matrix, so an entry that happens to be near zero is not
    // judged by its rounding alone.
    EXPECT_LT(std::sqrt(differenceNorm / norm), 1e-6);
}

TEST(StiffnessPolynomial, PrintsItsProgressPerRow) {
    CubicPolynomialForces cubic = randomConservativePolynomial(2, 1);
    // The constructor does the printing, so building the object and dropping it is enough.
    std::string out = captureStdout([&] { StiffnessPolynomial s(cubic); });
    EXPECT_EQ(out,
              "Building the reduced stiffness matrix quadratic polynomials... r is 2\n"
              "Building free terms: 0 1\n"
              "Building linear terms: 0 1\n"
              "Building quadratic terms: 0 1\n");
}

// --- the polynomial file ---------------------------------------------------

TEST(CubicPolynomialFile, LoadsWhatWasWritten) {
    TempDir dir;
    CubicPolynomialForces original = randomConservativePolynomial(3, 2);
    std::string path = dir.write("p.cubic", polynomialFile(headerOf(3), original));
    CubicPolynomialForces loaded = CubicPolynomialForces::load(path.c_str());
    EXPECT_EQ(loaded.r(), 3);
    // The coefficients must come back exactly, not just closely, in all three blocks.
    EXPECT_EQ(loaded.linear(), original.linear());
    EXPECT_EQ(loaded.quadratic(), original.quadratic());
    EXPECT_EQ(loaded.cubic(), original.cubic());
}

// A file that must be refused. The coefficients written are those of a valid three-mode polynomial
// in every case; only the header or the length is varied.
struct BadPolynomialFile {
    const char* name;
    std::vector<std::int32_t> header;
    std::size_t bytesCut;  // removed from the end
};

class CubicPolynomialFileFailure : public testing::TestWithParam<BadPolynomialFile> {};

TEST_P(CubicPolynomialFileFailure, StopsWithTheReadMessage) {
    TempDir dir;
    const BadPolynomialFile& bad = GetParam();
    std::string bytes = polynomialFile(bad.header, randomConservativePolynomial(3, 3));
    // The minimum keeps the unsigned subtraction from wrapping: a cut of 10000 bytes exceeds the
    // file's size and leaves it empty.
    bytes.resize(bytes.size() - std::min(bad.bytesCut, bytes.size()));
    std::string path = dir.write("bad.cubic", bytes);
    // A death test matches only what the child process writes to stderr, so stdout is redirected
    // there before the load prints its message and exits with code 1.
    EXPECT_EXIT(
        {
            stdoutToStderr();
            CubicPolynomialForces::load(path.c_str());
        },
        testing::ExitedWithCode(1),
                "Error: couldn't read from input cubic polynomial file.\n");
}

// For three modes the agreeing counts are 3, 6 and 10. Cutting 8 bytes removes the last cubic
// coefficient; cutting 8 * 3 * (6 + 10) + 8 removes the cubic and quadratic blocks and the last
// linear coefficient. The counts 3 and -1 are what r(r+1)/2 and r(r+1)(r+2)/6 give for r = -3, so
// comparing counts alone would not refuse that header.
INSTANTIATE_TEST_SUITE_P(
    Cases, CubicPolynomialFileFailure,
    testing::Values(BadPolynomialFile{"endsInsideCubicBlock", headerOf(3), 8},
                    BadPolynomialFile{"endsInsideLinearBlock", headerOf(3), 8 * 3 * (6 + 10) + 8},
                    BadPolynomialFile{"empty", headerOf(3), 10000},
                    BadPolynomialFile{"linearCountDisagrees", {3, 2, 6, 10}, 0},
                    BadPolynomialFile{"quadraticCountDisagrees", {3, 3, 5, 10}, 0},
                    BadPolynomialFile{"cubicCountDisagrees", {3, 3, 6, 11}, 0},
                    BadPolynomialFile{"noModes", {0, 0, 0, 0}, 0},
                    BadPolynomialFile{"negativeModes", {-3, -3, 3, -1}, 0},
                    BadPolynomialFile{"hugeModesClaimed", {1 << 30, 1 << 30, 0, 0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CubicPolynomialFile, MissingFileStopsWithTheReadMessage) {
    TempDir dir;
    EXPECT_EXIT(
        {
            stdoutToStderr();
            CubicPolynomialForces::load(dir.file("absent.cubic").c_str());
        },
        testing::ExitedWithCode(1), "Error: couldn't read from input cubic polynomial file.\n");
}

// A coefficient that is not finite is named with its block and place; a
// directory or a device is no polynomial file.
TEST(CubicPolynomialFile, NonFiniteCoefficientsAndNonRegularPathsStop) {
    TempDir dir;
    const CubicPolynomialForces p = randomConservativePolynomial(2, 1);
    std::vector<double> quadratic = p.quadratic();
    // Two modes have 3 pairs per row, so entry 4, counted through the whole block, is component 1,
    // pair (0, 1).
    quadratic[4] = std::nan("");
    std::string path = dir.write("nan.cubic", polynomialFile(headerOf(2), CubicPolynomialForces(2, p.linear(), quadratic,
                                                                                               p.cubic())));
    // The expected text is a regular expression, which is why the parentheses are escaped. The
    // specific reason must come directly before the general message.
    EXPECT_EXIT(
        {
            stdoutToStderr();
            CubicPolynomialForces::load(path.c_str());
        },
        testing::ExitedWithCode(1),
        "Error: cubic polynomial file " + path +
            " holds a quadratic coefficient that is not finite \\(entry 4\\).\n"
            "Error: couldn't read from input cubic polynomial file.\n");
    for (const std::string& other : {dir.path().string(), std::string("/dev/zero")})
        EXPECT_EXIT(
            {
                stdoutToStderr();
                CubicPolynomialForces::load(other.c_str());
            },
            testing::ExitedWithCode(1),
            "Error: " + other + " is not a regular file.\nError: couldn't read from input cubic polynomial file.\n");
}
