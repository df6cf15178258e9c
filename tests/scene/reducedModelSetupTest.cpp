// Which force model a scene's reduced model gets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reduced/fusedPolynomialForceModel.h"
#include "reduced/gradientPolynomialForceModel.h"
#include "scene/reducedModelSetup.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"
#include "tests/reduced/polynomialFixture.h"

namespace {

template <class Model>
bool uses(const ReducedModel& m) {
    return dynamic_cast<const Model*>(m.forceModel.get()) != nullptr;
}

}  // namespace

// An elastic material's polynomial (a gradient) gets the gradient model
// from its number of modes on; other coefficients, and fewer modes, the
// fused one.
TEST(ReducedModelSetup, GivesAGradientTheGradientModel) {
    const int r = 30;
    const CubicPolynomialForces gradient = randomConservativePolynomial(r, 6);
    std::vector<double> C = gradient.cubic();
    C[5] += 0.5;  // no longer any energy's gradient
    const CubicPolynomialForces other(r, gradient.linear(), gradient.quadratic(), std::move(C));
    const CubicPolynomialForces small = randomConservativePolynomial(20, 6);
    struct Case {
        const CubicPolynomialForces* polynomial;
        bool gradientModel;
    };
    for (const Case c : {Case{&gradient, true}, Case{&other, false}, Case{&small, false}}) {
        TempDir dir;
        const std::string path =
            dir.write("model.cubic", polynomialFile(headerOf(c.polynomial->r()), *c.polynomial));
        ReducedModel m;
        captureStdout([&] { buildReducedModel(c.polynomial->r(), path.c_str(), "modes.U", 1.0, 0.01, 1.0, m); });
        EXPECT_EQ(uses<GradientPolynomialForceModel>(m), c.gradientModel) << c.polynomial->r();
        EXPECT_EQ(uses<FusedPolynomialForceModel>(m), !c.gradientModel) << c.polynomial->r();
    }
}
