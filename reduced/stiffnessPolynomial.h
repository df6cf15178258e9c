#pragma once
// The tangent stiffness K(q) = df/dq of a cubic polynomial force, built once
// by symbolic differentiation so that evaluating it is two matrix-vector
// products and a copy. Entries are quadratic polynomials in q; the packed
// entry e = P(i, j), i <= j, holds K_ij = K_ji = df_i/dq_j.

#include "reduced/cubicPolynomialForces.h"

#include <vector>

class StiffnessPolynomial {
public:
    // Differentiates the polynomial, printing progress.
    explicit StiffnessPolynomial(const CubicPolynomialForces& cubic);

    int r() const { return r_; }

    // Writes the full symmetric r x r matrix K(q) (both triangles) into K.
    // Writes the object's scratch, so one thread at a time.
    void evaluate(const double* q, double* K);

    // The three coefficient tables (layout above), for benchmarks that
    // evaluate them with another library.
    const std::vector<double>& constantTerms() const { return constant_; }
    const std::vector<double>& linearTerms() const { return linear_; }
    const std::vector<double>& quadraticTerms() const { return quadratic_; }

private:
    void buildConstantTerms(const CubicPolynomialForces& cubic);
    void buildLinearTerms(const CubicPolynomialForces& cubic);
    void buildQuadraticTerms(const CubicPolynomialForces& cubic);

    int r_;
    int nQ_;
    std::vector<double> constant_;   // K0[e]
    std::vector<double> linear_;     // K1[e * r + m]: coefficient of q_m
    std::vector<double> quadratic_;  // K2[e * nQ + p]: coefficient of pair monomial p
    std::vector<double> pairProducts_;
    std::vector<double> packed_;
};
