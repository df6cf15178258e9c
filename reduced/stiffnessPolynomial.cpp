/*
 * Differentiates the cubic force once, at construction, into tables for the constant, linear and
 * quadratic parts of the stiffness. Each table has one row per pair i <= j, so the symmetric half
 * is never stored. Evaluation sums the three parts into one packed array and then mirrors that
 * into the full matrix. Builders and evaluation must agree on the pair numbering, since it
 * addresses both the rows and the quadratic monomials.
 */
#include "reduced/stiffnessPolynomial.h"

#include "reduced/polynomialIndex.h"

#include <cblas.h>

#include <algorithm>
#include <cstdio>

StiffnessPolynomial::StiffnessPolynomial(const CubicPolynomialForces& cubic)
    : r_(cubic.r()), nQ_(numPairs(r_)), constant_(nQ_), linear_(std::size_t(nQ_) * r_),
      quadratic_(std::size_t(nQ_) * nQ_) {
    std::printf("Building the reduced stiffness matrix quadratic polynomials... r is %d\n", r_);
    buildConstantTerms(cubic);
    buildLinearTerms(cubic);
    buildQuadraticTerms(cubic);
    std::printf("\n");
    pairProducts_.resize(nQ_);
    packed_.resize(nQ_);
}

void StiffnessPolynomial::buildConstantTerms(const CubicPolynomialForces& cubic) {
    std::printf("Building free terms:");
    const double* A = cubic.linear().data();
    for (int i = 0; i < r_; i++) {
        std::printf(" %d", i);
        // The derivative of A q is A itself. Only its upper triangle is read, so A is taken to be
        // symmetric.
        for (int j = i; j < r_; j++) constant_[pairIndex(i, j, r_)] = A[i * r_ + j];
    }
}

// d/dq_i of B q_a q_b: the coefficient of the pair (i, m), doubled for q_i^2.
void StiffnessPolynomial::buildLinearTerms(const CubicPolynomialForces& cubic) {
    std::printf("\nBuilding linear terms:");
    const double* B = cubic.quadratic().data();
    for (int d = 0; d < r_; d++) {
        std::printf(" %d", d);
        for (int i = d; i < r_; i++) {
            double* entry = &linear_[std::size_t(pairIndex(d, i, r_)) * r_];
            for (int m = 0; m < r_; m++) {
                const double c = B[std::size_t(d) * nQ_ + pairIndex(std::min(i, m), std::max(i, m), r_)];
                // B q_1 q_2 differentiated by q_1 leaves B q_2, while B q_1^2 leaves 2 B q_1.
                entry[m] = m == i ? 2 * c : c;
            }
        }
    }
}

// d/dq_i of C q_a q_b q_c: the coefficient of the sorted triple (i, j, k)
// times the number of times i occurs in it.
void StiffnessPolynomial::buildQuadraticTerms(const CubicPolynomialForces& cubic) {
    std::printf("\nBuilding quadratic terms:");
    const double* C = cubic.cubic().data();
    const int nC = cubic.numCubicTerms();
    for (int f = 0; f < r_; f++) {
        std::printf(" %d", f);
        for (int i = f; i < r_; i++) {
            double* entry = &quadratic_[std::size_t(pairIndex(f, i, r_)) * nQ_];
            for (int j = 0; j < r_; j++)
                for (int k = j; k < r_; k++) {
                    int t[3] = {i, j, k};
                    std::sort(t, t + 3);
                    // C q_i^3 gives 3 C q_i^2, so i = j = k counts 3. With i = j only, C q_i^2 q_k
                    // gives 2 C q_i q_k. With j = k only, the factor stays 1.
                    const int multiplicity = 1 + (i == j) + (i == k);
                    entry[pairIndex(j, k, r_)] =
                        multiplicity * C[std::size_t(f) * nC + tripleIndex(t[0], t[1], t[2], r_)];
                }
        }
    }
}

void StiffnessPolynomial::evaluate(const double* q, double* K) {
    double* R = packed_.data();
    std::copy(constant_.begin(), constant_.end(), R);
    // Seen column-major, each table row is a column, so the transposed product takes its dot
    // product with q. The factor 1.0 on R adds to the constants, which must therefore be copied
    // first.
    cblas_dgemv(CblasColMajor, CblasTrans, r_, nQ_, 1.0, linear_.data(), r_, q, 1, 1.0, R, 1);
    computePairProducts(r_, q, pairProducts_.data());
    cblas_dgemv(CblasColMajor, CblasTrans, nQ_, nQ_, 1.0, quadratic_.data(), nQ_,
                pairProducts_.data(), 1, 1.0, R, 1);
    // R advances linearly, which relies on pairIndex numbering the upper triangle row by row: for
    // r = 2, (0,0), (0,1), (1,1).
    for (int i = 0; i < r_; i++)
        for (int j = i; j < r_; j++, R++) K[i * r_ + j] = K[j * r_ + i] = *R;
}
