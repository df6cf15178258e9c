#pragma once
// The force model the reduced integrator asks for internal forces and
// tangent stiffness: a cubic polynomial and its stiffness polynomial.

#include "reduced/cubicPolynomialForces.h"
#include "reduced/stiffnessPolynomial.h"

class PolynomialForceModel {
public:
    // Neither is owned; both outlive the model.
    PolynomialForceModel(CubicPolynomialForces& cubic, StiffnessPolynomial& stiffness);
    virtual ~PolynomialForceModel() = default;

    int r() const { return r_; }

    // f = f(q), r doubles.
    virtual void computeForces(const double* q, double* f);
    // K = K(q), r x r doubles.
    virtual void computeTangentStiffness(const double* q, double* K);
    virtual void computeForcesAndStiffness(const double* q, double* f, double* K);
    // Called when the integrator returns to rest; this model keeps no state.
    virtual void reset();

private:
    int r_;
    CubicPolynomialForces* cubic_;
    StiffnessPolynomial* stiffness_;
};
