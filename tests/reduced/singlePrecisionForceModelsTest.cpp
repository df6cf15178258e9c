#include "reduced/fusedPolynomialForceModel.h"
#include "reduced/gradientPolynomialForceModel.h"
#include "reduced/reducedNewmarkSolver.h"
#include "polynomialFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Arbitrary coefficients: not the gradient of anything, so the upper and
// lower triangles of the true Jacobian differ.
CubicPolynomialForces arbitraryPolynomial(int r, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    auto fill = [&](std::size_t n) {
        std::vector<double> v(n);
        for (double& x : v) x = uniform(random);
        return v;
    };
    return CubicPolynomialForces(r, fill(std::size_t(r) * r), fill(std::size_t(r) * numPairs(r)),
                                 fill(std::size_t(r) * numTriples(r)));
}

// The largest difference over the largest reference entry.
double relativeError(const std::vector<double>& value, const std::vector<double>& reference) {
    double difference = 0, size = 0;
    for (std::size_t i = 0; i < value.size(); i++) {
        difference = std::max(difference, std::abs(value[i] - reference[i]));
        size = std::max(size, std::abs(reference[i]));
    }
    return difference / size;
}

struct Evaluation {
    std::vector<double> f, K;
};

Evaluation evaluate(PolynomialForceModel& model, const std::vector<double>& q) {
    const int r = model.r();
    Evaluation e{std::vector<double>(r, NAN), std::vector<double>(r * r, NAN)};
    model.computeForcesAndStiffness(q.data(), e.f.data(), e.K.data());
    return e;
}

}  // namespace

// The cubic terms are summed in single precision, so the two agree to a
// relative 1e-6 rather than exactly; a misplaced coefficient would be off by
// its own size. Widths around the block of force components, so padding is
// exercised, and past it, so several blocks are.
TEST(FusedPolynomialForceModel, GivesThePlainModelsForcesAndStiffness) {
    for (int r : {1, 3, 4, 5, 8, 11, 16, 17, 35}) {
        PolynomialModel plain(arbitraryPolynomial(r, 100 + r));
        FusedPolynomialForceModel fused(plain.cubic, plain.stiffness);
        std::vector<double> q(r);
        for (int i = 0; i < r; i++) q[i] = 0.9 * std::sin(1.3 * i + 0.4);
        const Evaluation reference = evaluate(plain.forces, q), e = evaluate(fused, q);
        EXPECT_LT(relativeError(e.f, reference.f), 1e-6) << r;
        EXPECT_LT(relativeError(e.K, reference.K), 1e-6) << r;
    }
}

// Both single-precision models, on the gradients of random energies (the
// gradient model takes nothing else).
template <class Model>
class SinglePrecisionModel : public testing::Test {};
using SinglePrecisionModels = testing::Types<FusedPolynomialForceModel, GradientPolynomialForceModel>;
TYPED_TEST_SUITE(SinglePrecisionModel, SinglePrecisionModels);

// Random q from barely deformed to where the nonlinear terms are as large as
// the linear ones, for the mode counts the servo runs and the widths around
// a vector of floats (padding and the masked columns).
TYPED_TEST(SinglePrecisionModel, AgreesWithDoublePrecisionAtRealisticAmplitudes) {
    std::mt19937 random(5);
    for (int r : {1, 2, 10, 15, 16, 17, 20, 30, 33, 40, 60}) {
        PolynomialModel plain(randomConservativePolynomial(r, 200 + r));
        TypeParam model(plain.cubic, plain.stiffness);
        for (double amplitude : {0.03, 0.3, 1.0})
            for (int sample = 0; sample < 5; sample++) {
                std::uniform_real_distribution<double> uniform(-amplitude, amplitude);
                std::vector<double> q(r);
                for (double& x : q) x = uniform(random);
                const Evaluation reference = evaluate(plain.forces, q), e = evaluate(model, q);
                EXPECT_LT(relativeError(e.f, reference.f), 1e-6) << r << " " << amplitude;
                EXPECT_LT(relativeError(e.K, reference.K), 1e-6) << r << " " << amplitude;
            }
    }
}

namespace {

// 10000 ticks of the scene's integrator under a swinging force that bends
// the object well into its nonlinear range; q after every tick.
std::vector<double> replay(PolynomialForceModel& model) {
    const int r = model.r();
    std::vector<double> M(r * r);
    for (int i = 0; i < r; i++) M[i * r + i] = 1;
    ReducedNewmarkSolver solver(r, 0.001, M.data(), &model, ReducedNewmarkSolver::kPositiveDefinite, 1.0,
                                0.01, 1, 1e-6, 0.25, 0.5);
    solver.setInternalForceScaling(100.0);
    std::vector<double> force(r), trajectory;
    trajectory.reserve(std::size_t(10000) * r);
    for (int tick = 0; tick < 10000; tick++) {
        for (int i = 0; i < r; i++) force[i] = 80.0 * std::sin(1.0 + i) * std::cos(0.004 * tick);
        solver.applyExternalForces(force.data());
        EXPECT_EQ(solver.advanceTimestep(), 0);
        trajectory.insert(trajectory.end(), solver.q(), solver.q() + r);
    }
    return trajectory;
}

}  // namespace

// Stepped by the integrator, the rounding does not build up: the trajectory
// stays within 1e-4 of the double-precision one. A second run repeats the
// first bit for bit.
TYPED_TEST(SinglePrecisionModel, ReplaysTheDoublePrecisionTrajectory) {
    const int r = 24;
    PolynomialModel plain(randomConservativePolynomial(r, 11));
    TypeParam model(plain.cubic, plain.stiffness);
    const std::vector<double> reference = replay(plain.forces), first = replay(model);
    EXPECT_LT(relativeError(first, reference), 1e-4);
    // The swing reaches where the cubic terms matter.
    EXPECT_GT(*std::max_element(reference.begin(), reference.end()), 0.2);

    TypeParam again(plain.cubic, plain.stiffness);
    const std::vector<double> second = replay(again);
    ASSERT_EQ(second.size(), first.size());
    EXPECT_EQ(std::memcmp(second.data(), first.data(), sizeof(double) * first.size()), 0);
}

// One variable: every polynomial is a gradient, and K = k + 2 b q + 3 c q^2
// (the diagonal collects each monomial's pairs of factors twice).
TEST(GradientPolynomialForceModel, OneModeGivesTheDerivative) {
    CubicPolynomialForces cubic(1, {2.0}, {-3.0}, {5.0});
    PolynomialModel plain(std::move(cubic));
    ASSERT_TRUE(GradientPolynomialForceModel::isGradient(plain.cubic));
    GradientPolynomialForceModel model(plain.cubic, plain.stiffness);
    for (double q : {0.0, 0.5, -1.25}) {
        const Evaluation e = evaluate(model, {q});
        EXPECT_NEAR(e.f[0], 2 * q - 3 * q * q + 5 * q * q * q, 1e-6) << q;
        EXPECT_NEAR(e.K[0], 2 - 6 * q + 15 * q * q, 1e-6) << q;
    }
}

// Arbitrary coefficients are refused, and so is a gradient with a single
// coefficient of any block moved by more than the tolerance; rounding at
// the level of a double-precision file is not. Too many modes are refused.
TEST(GradientPolynomialForceModel, TellsAGradientFromOtherPolynomials) {
    EXPECT_FALSE(GradientPolynomialForceModel::isGradient(arbitraryPolynomial(6, 3)));
    const int r = 6;
    const CubicPolynomialForces gradient = randomConservativePolynomial(r, 4);
    EXPECT_TRUE(GradientPolynomialForceModel::canModel(gradient));
    // Past the modes whose sums fit in registers, the fused model takes it.
    EXPECT_FALSE(GradientPolynomialForceModel::canModel(
        randomConservativePolynomial(GradientPolynomialForceModel::kMaxModes + 1, 4)));
    struct Case {
        const char* block;
        std::size_t index;  // an off-diagonal or mixed coefficient
    };
    for (const Case c : {Case{"linear", 1 * r + 4}, Case{"quadratic", std::size_t(2) * numPairs(r) + 7},
                         Case{"cubic", std::size_t(5) * numTriples(r) + 11}})
        for (double relative : {1e-6, 1e-14}) {
            std::vector<double> A = gradient.linear(), B = gradient.quadratic(), C = gradient.cubic();
            std::vector<double>& v = c.block[0] == 'l' ? A : c.block[0] == 'q' ? B : C;
            double size = 0;
            for (double x : v) size = std::max(size, std::abs(x));
            v[c.index] += relative * size;
            const CubicPolynomialForces moved(r, std::move(A), std::move(B), std::move(C));
            EXPECT_EQ(GradientPolynomialForceModel::isGradient(moved), relative < 1e-9) << c.block << " " << relative;
        }
}
