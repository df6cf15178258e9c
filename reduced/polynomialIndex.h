#pragma once
// Index of the monomials of a polynomial in r variables, lexicographic order,
// 0-based: pairs (a, b) with a <= b and triples (a, b, c) with a <= b <= c.
// The cubic polynomial file and every coefficient array use this order.

#include <cstdint>

inline int numPairs(int r) { return static_cast<int>(std::int64_t{r} * (r + 1) / 2); }
inline int numTriples(int r) { return static_cast<int>(std::int64_t{r} * (r + 1) * (r + 2) / 6); }

// P(a, b), a <= b < r.
inline int pairIndex(int a, int b, int r) { return a * r + b - a * (a + 1) / 2; }

// T(a, b, c), a <= b <= c < r. The triples starting with a form one run of
// numPairs(r - a) entries, ordered like the pairs (b, c) with b >= a.
inline int tripleIndex(int a, int b, int c, int r) {
    std::int64_t A = a, R = r;
    std::int64_t runStart = A * (3 * (R * R + 2 * R) + A * (A - 3 * R - 3) + 2) / 6;
    std::int64_t inRun = (b - A) * R - (b - A) * (b + A - 1) / 2 + (c - b);
    return static_cast<int>(runStart + inRun);
}

// s[P(a, b)] = q_a * q_b for all pairs: the quadratic monomials of q.
inline void computePairProducts(int r, const double* q, double* s) {
    for (int a = 0; a < r; a++)
        for (int b = a; b < r; b++)
            *s++ = q[b] * q[a];
}
