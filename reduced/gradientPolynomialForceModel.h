#pragma once
// A force model for the polynomials that are the gradient of an energy, as
// an elastic material's are: f = dE/dq with E a quartic polynomial in q.
// Then K is E's second derivative, and every coefficient of E stands for
// up to four coefficients of f (one per variable it contains), so the model
// keeps each of E's coefficients once: for r = 30 the quartic terms are
// 40920 numbers, 160 kB in single precision, against the fused model's
// 0.6 MB of f's cubic coefficients. What a step reads then stays in a
// core's L2 beside the contact stage's data, and comes back quickly when it
// does not.
//
// K is summed from E's coefficients and f follows from K: each part of f
// is homogeneous, so f = A q + K2(q) q / 2 + K3(q) q / 3. The quartic terms
// are summed in single precision and the rest in double, like the fused
// model. computeForces and computeTangentStiffness alone are the plain
// model's.

#include "reduced/cacheLineAllocator.h"
#include "reduced/polynomialForceModel.h"

#include <cstdint>
#include <vector>

class GradientPolynomialForceModel : public PolynomialForceModel {
public:
    // The polynomial must be a gradient (isGradient) of at most kMaxModes
    // modes.
    GradientPolynomialForceModel(CubicPolynomialForces& cubic, StiffnessPolynomial& stiffness);

    // Whether this model takes the polynomial: a gradient of at most
    // kMaxModes modes.
    static bool canModel(const CubicPolynomialForces& cubic);

    // Whether f is the gradient of an energy: every coefficient of f agrees,
    // to 1e-9 of its block's largest, with what the energy's coefficient
    // gives. A file written in double precision from an elastic material's
    // energy passes; arbitrary coefficients do not.
    static bool isGradient(const CubicPolynomialForces& cubic);

    void computeForcesAndStiffness(const double* q, double* f, double* K) override;

    // Rows of K are padded to a multiple of this many: one AVX-512 register
    // of floats.
    static constexpr int kLanes = 16;
    // Rows of up to four vectors: the sums the kernel keeps for a row stay
    // in registers.
    static constexpr int kMaxModes = 4 * kLanes;

private:
    template <class T>
    using Array = std::vector<T, CacheLineAllocator<T>>;

    int width_;  // r rounded up to kLanes
    // A, r rows of width_ (zero beyond r).
    Array<double> linear_;
    // E's cubic coefficients, triples (a, b, c) in order, and its quartic
    // ones, quadruples (a, b, c, d) in order; each with a row of zeros before
    // and after, so that a run can be read as whole rows of width_ starting
    // at its column.
    Array<double> cubicEnergy_;
    Array<float> quarticEnergy_;
    // For each column t, a row of lane masks with columns t ... r - 1 set.
    Array<std::int64_t> doubleMasks_;
    Array<std::int32_t> floatMasks_;
    // Scratch: q padded with zeros, in double and single precision; the
    // upper triangles of K2 and K3 (r rows of width_).
    Array<double> q_;
    Array<float> qSingle_;
    Array<double> quadraticStiffness_;
    Array<float> cubicStiffness_;
};
