#pragma once
// A force model for the polynomials that are the gradient of an energy, as
// an elastic material's are: f = dE/dq with E a quartic polynomial in q, and
// K is E's second derivative. Each coefficient of E stands for up to four
// coefficients of f (one per variable it contains), so the model keeps E's
// instead: for each pair a <= b the symmetric block of E's quartic
// coefficients over the last two factors c, d >= b, both triangles stored
// (r = 30: 300 kB in single precision), and likewise for each a the block of
// its cubic ones (74 kB in double), against the fused model's 760 kB. The
// blocks make every sum a vertical one, over whole vectors of a row, and
// what a step reads is half as much when the contact stage has pushed it
// out of the core's cache.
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
    // E's cubic and quartic coefficients in the kernel's blocks (see the
    // source), each array followed by a row of zeros, so that a block row
    // can be read as whole vectors.
    Array<double> cubicEnergy_;
    Array<float> quarticEnergy_;
    // For each column t, a row of lane masks with columns t ... r - 1 set.
    Array<std::int64_t> doubleMasks_;
    Array<std::int32_t> floatMasks_;
    // Scratch: q padded with zeros, in double and single precision; M2 and
    // M3, whose sums with their transposes are K2 and K3 (r rows of width_).
    Array<double> q_;
    Array<float> qSingle_;
    Array<double> quadraticStiffness_;
    Array<float> cubicStiffness_;
};
