#include "reduced/fusedPolynomialForceModel.h"
#include "polynomialFixture.h"

#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace

// Widths around the lane block of four, so the padding lanes are exercised,
// and past the block of force components, so several blocks are.
TEST(FusedPolynomialForceModel, GivesThePlainModelsForcesAndStiffness) {
    for (int r : {1, 3, 4, 5, 8, 11, 16, 17, 35}) {
        PolynomialModel plain(arbitraryPolynomial(r, 100 + r));
        FusedPolynomialForceModel fused(plain.cubic, plain.stiffness);
        std::vector<double> q(r);
        for (int i = 0; i < r; i++) q[i] = 0.9 * std::sin(1.3 * i + 0.4);

        std::vector<double> f(r), K(r * r), fusedF(r, NAN), fusedK(r * r, NAN);
        plain.forces.computeForcesAndStiffness(q.data(), f.data(), K.data());
        fused.computeForcesAndStiffness(q.data(), fusedF.data(), fusedK.data());
        for (int i = 0; i < r; i++) EXPECT_NEAR(fusedF[i], f[i], 1e-12 * (1 + std::abs(f[i]))) << r;
        for (int e = 0; e < r * r; e++) EXPECT_NEAR(fusedK[e], K[e], 1e-12 * (1 + std::abs(K[e]))) << r;
    }
}
