#pragma once
// A polynomial force model that computes f(q) and K(q) together in one pass
// over the polynomial's own coefficients, instead of the stiffness
// polynomial's larger expanded table. From about r = 30 the two tables no
// longer fit in a core's cache together and every step would stream both
// from memory; the one pass touches only the cubic block (and the smaller
// ones).
//
// The cubic block, which is nearly all of the data and of the work, is
// evaluated in single precision: it halves what a step reads (r = 30:
// 0.6 MB, inside a core's L2) and doubles the terms one vector instruction
// takes. The linear and quadratic terms, which carry most of f and K at the
// amplitudes the object reaches, stay in double precision, and so does the
// sum of the parts; f and K agree with the double-precision model to about
// 1e-7 of their size. computeForces and computeTangentStiffness alone are
// the plain model's.

#include "reduced/cacheLineAllocator.h"
#include "reduced/polynomialForceModel.h"

#include <vector>

class FusedPolynomialForceModel : public PolynomialForceModel {
public:
    FusedPolynomialForceModel(CubicPolynomialForces& cubic, StiffnessPolynomial& stiffness);

    void computeForcesAndStiffness(const double* q, double* f, double* K) override;

    // Force components are processed in blocks of this many: one AVX-512
    // register of floats.
    static constexpr int kBlockWidth = 16;

private:
    template <class T>
    using Array = std::vector<T, CacheLineAllocator<T>>;

    int numBlocks_;
    // Coefficients regrouped block-major: for each block of kBlockWidth force
    // components, the monomials in order, kBlockWidth values each (zero
    // beyond r).
    Array<double> linear_;
    Array<double> quadratic_;
    Array<float> cubic_;
    // For each block, r variables x kBlockWidth: the Jacobian of the linear
    // and quadratic terms, and that of the cubic terms.
    Array<double> jacobian_;
    Array<float> cubicJacobian_;
    Array<double> forces_;       // numBlocks_ * kBlockWidth
    Array<float> cubicForces_;   // numBlocks_ * kBlockWidth
    Array<float> qSingle_;       // q rounded to single precision
};
