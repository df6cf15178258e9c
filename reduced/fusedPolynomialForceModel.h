#pragma once
// A polynomial force model that computes f(q) and K(q) together in one pass
// over the polynomial's own coefficients, instead of the stiffness
// polynomial's larger expanded table. From about r = 30 the two tables no
// longer fit in a core's cache together and every step would stream both
// from memory; the one pass touches only the cubic block (and the smaller
// ones), which stays cached. It gives the same f and K as the plain model up
// to rounding; computeForces and computeTangentStiffness alone are the
// plain model's.

#include "reduced/polynomialForceModel.h"

#include <vector>

class FusedPolynomialForceModel : public PolynomialForceModel {
public:
    FusedPolynomialForceModel(CubicPolynomialForces& cubic, StiffnessPolynomial& stiffness);

    void computeForcesAndStiffness(const double* q, double* f, double* K) override;

    // Force components are processed in blocks of this many.
    static constexpr int kBlockWidth = 16;

private:
    int numBlocks_;
    // Coefficients regrouped block-major: for each block of kBlockWidth force
    // components, the monomials in order, kBlockWidth values each (zero
    // beyond r).
    std::vector<double> linear_;
    std::vector<double> quadratic_;
    std::vector<double> cubic_;
    // Jacobian being accumulated: for each block, r variables x kBlockWidth.
    std::vector<double> jacobian_;
    std::vector<double> forces_;  // numBlocks_ * kBlockWidth
};
