/*
 * Forwards force and stiffness requests to two borrowed polynomials, once the constructor has
 * checked that their mode counts agree.
 */
#include "reduced/polynomialForceModel.h"

#include "io/fatalErrors.h"

PolynomialForceModel::PolynomialForceModel(CubicPolynomialForces& cubic, StiffnessPolynomial& stiffness)
    : r_(cubic.r()), cubic_(&cubic), stiffness_(&stiffness) {
    assertEqualOrExit(stiffness.r(), r_, 64);
}

void PolynomialForceModel::computeForces(const double* q, double* f) { cubic_->evaluate(q, f); }

void PolynomialForceModel::computeTangentStiffness(const double* q, double* K) {
    stiffness_->evaluate(q, K);
}

// Both calls are virtual, so a subclass that overrides either one changes this result too.
void PolynomialForceModel::computeForcesAndStiffness(const double* q, double* f, double* K) {
    computeForces(q, f);
    computeTangentStiffness(q, K);
}

void PolynomialForceModel::reset() {}
