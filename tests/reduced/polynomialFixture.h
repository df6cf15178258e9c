#pragma once
// Polynomial force models for tests and benchmarks: random cubic polynomial
// forces, and the whole model built without the stiffness progress text.

#include "reduced/cubicPolynomialForces.h"
#include "reduced/polynomialForceModel.h"
#include "reduced/polynomialIndex.h"
#include "reduced/stiffnessPolynomial.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace randomPolynomialDetail {

// Adds the gradient of v * q_t[0] * ... * q_t[n-1] (t sorted, n = 3 or 4)
// to the coefficients of degree n - 1.
inline void addMonomialGradient(const int* t, int n, double v, int r, std::vector<double>& out) {
    const int terms = n == 3 ? numPairs(r) : numTriples(r);
    for (int i = 0; i < n; i++) {
        if (i > 0 && t[i] == t[i - 1]) continue;
        const int l = t[i];
        const double multiplicity = static_cast<double>(std::count(t, t + n, l));
        int rest[3], k = 0;
        for (int j = 0; j < n; j++)
            if (j != i) rest[k++] = t[j];
        const int index = n == 3 ? pairIndex(rest[0], rest[1], r) : tripleIndex(rest[0], rest[1], rest[2], r);
        out[static_cast<std::size_t>(l) * terms + index] += multiplicity * v;
    }
}

}  // namespace randomPolynomialDetail

// The gradient of a random quartic potential, so the tangent stiffness is
// truly symmetric; at q = 0 it is diagonally dominant with eigenvalues near
// 1 ... 4 (well conditioned). `nonlinearity` scales the higher terms.
inline CubicPolynomialForces randomConservativePolynomial(int r, unsigned seed,
                                                          double nonlinearity = 0.1) {
    using randomPolynomialDetail::addMonomialGradient;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> A(std::size_t(r) * r), B(std::size_t(r) * numPairs(r)),
        C(std::size_t(r) * numTriples(r));
    for (int a = 0; a < r; a++) {
        A[a * r + a] = 2.5 + 1.5 * uniform(random);
        for (int b = a + 1; b < r; b++) A[a * r + b] = A[b * r + a] = 0.2 * uniform(random) / r;
    }
    for (int a = 0; a < r; a++)
        for (int b = a; b < r; b++)
            for (int c = b; c < r; c++) {
                const int t[3] = {a, b, c};
                addMonomialGradient(t, 3, nonlinearity * uniform(random), r, B);
                for (int d = c; d < r; d++) {
                    const int u[4] = {a, b, c, d};
                    addMonomialGradient(u, 4, nonlinearity * uniform(random), r, C);
                }
            }
    return CubicPolynomialForces(r, std::move(A), std::move(B), std::move(C));
}

// The bytes of a cubic polynomial file: the header as given, then the three
// coefficient blocks.
inline std::string polynomialFile(const std::vector<std::int32_t>& header, const CubicPolynomialForces& p) {
    std::string bytes(reinterpret_cast<const char*>(header.data()), header.size() * 4);
    for (const auto* block : {&p.linear(), &p.quadratic(), &p.cubic()})
        bytes.append(reinterpret_cast<const char*>(block->data()), block->size() * sizeof(double));
    return bytes;
}

// The header a file of r modes should have.
inline std::vector<std::int32_t> headerOf(int r) { return {r, r, numPairs(r), numTriples(r)}; }

// The polynomial, its stiffness and the force model over both.
struct PolynomialModel {
    explicit PolynomialModel(CubicPolynomialForces c)
        : cubic(std::move(c)), stiffness(quietly(cubic)), forces(cubic, stiffness) {}
    // The force model points into this object.
    PolynomialModel(const PolynomialModel&) = delete;
    PolynomialModel& operator=(const PolynomialModel&) = delete;

    static StiffnessPolynomial quietly(const CubicPolynomialForces& c) {
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        StiffnessPolynomial s(c);
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(null);
        close(saved);
        return s;
    }

    std::vector<double> f(const std::vector<double>& q) {
        std::vector<double> out(q.size());
        forces.computeForces(q.data(), out.data());
        return out;
    }
    std::vector<double> K(const std::vector<double>& q) {
        std::vector<double> out(q.size() * q.size());
        forces.computeTangentStiffness(q.data(), out.data());
        return out;
    }

    CubicPolynomialForces cubic;
    StiffnessPolynomial stiffness;
    PolynomialForceModel forces;
};
