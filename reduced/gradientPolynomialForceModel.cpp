#include "reduced/gradientPolynomialForceModel.h"

#include "reduced/polynomialIndex.h"
#include "reduced/vectorDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kLanes = GradientPolynomialForceModel::kLanes;
constexpr int kDoubleLanes = kLanes / 2;

// A row's vectors: sixteen floats or eight doubles (AVX-512: one register
// each). Unaligned types; GCC lets a vector of T alias T.
typedef float Floats __attribute__((vector_size(kLanes * sizeof(float)), aligned(4)));
typedef std::int32_t FloatMask __attribute__((vector_size(kLanes * sizeof(float)), aligned(4)));
typedef double Doubles __attribute__((vector_size(kDoubleLanes * sizeof(double)), aligned(8)));
typedef std::int64_t DoubleMask __attribute__((vector_size(kDoubleLanes * sizeof(double)), aligned(8)));

// The vectors stay inside the clones below, so the calling-convention
// warning about them does not apply (GCC reports it at the end of the file,
// so the whole file is covered).
#pragma GCC diagnostic ignored "-Wpsabi"

// Sixteen sums of lanes at once: lane k of the result is the sum of the
// lanes of v[kReversed[k]] (k's four bits reversed), by adding halves of
// pairs of vectors, then quarters, eighths and single lanes.
constexpr int kReversed[kLanes] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

__attribute__((always_inline)) inline Floats laneSums(const Floats* v) {
    Floats halves[8], quarters[4], eighths[2];
    for (int i = 0; i < 8; i++)
        halves[i] = __builtin_shufflevector(v[2 * i], v[2 * i + 1], 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20,
                                            21, 22, 23) +
                    __builtin_shufflevector(v[2 * i], v[2 * i + 1], 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27,
                                            28, 29, 30, 31);
    for (int i = 0; i < 4; i++)
        quarters[i] = __builtin_shufflevector(halves[2 * i], halves[2 * i + 1], 0, 1, 2, 3, 16, 17, 18, 19, 8, 9,
                                              10, 11, 24, 25, 26, 27) +
                      __builtin_shufflevector(halves[2 * i], halves[2 * i + 1], 4, 5, 6, 7, 20, 21, 22, 23, 12, 13,
                                              14, 15, 28, 29, 30, 31);
    for (int i = 0; i < 2; i++)
        eighths[i] = __builtin_shufflevector(quarters[2 * i], quarters[2 * i + 1], 0, 1, 16, 17, 4, 5, 20, 21, 8,
                                             9, 24, 25, 12, 13, 28, 29) +
                     __builtin_shufflevector(quarters[2 * i], quarters[2 * i + 1], 2, 3, 18, 19, 6, 7, 22, 23, 10,
                                             11, 26, 27, 14, 15, 30, 31);
    return __builtin_shufflevector(eighths[0], eighths[1], 0, 16, 2, 18, 4, 20, 6, 22, 8, 24, 10, 26, 12, 28, 14,
                                   30) +
           __builtin_shufflevector(eighths[0], eighths[1], 1, 17, 3, 19, 5, 21, 7, 23, 9, 25, 11, 27, 13, 29, 15,
                                   31);
}

// x with only the lanes of `mask` kept.
__attribute__((always_inline)) inline Floats keep(Floats x, FloatMask mask) { return Floats(FloatMask(x) & mask); }
__attribute__((always_inline)) inline Doubles keep(Doubles x, DoubleMask mask) {
    return Doubles(DoubleMask(x) & mask);
}

// Calls work.template operator()<S>() with S = first, 0 <= first < N: the
// kernels' rows start at a column's vector known when compiled, so that
// every vector index is a constant and their sums stay in registers. The
// lambdas are inlined by force: a lambda is a function of its own, which
// the vector-width clones do not cover.
template <int S, int N, class Work>
__attribute__((always_inline)) inline void fromVector(int first, Work&& work) {
    if (first == S)
        work.template operator()<S>();
    else if constexpr (S + 1 < N)
        fromVector<S + 1, N>(first, work);
}

// K is summed as M + M^T, so that each monomial of E contributes, for each
// way of picking two of its factors (i, j), the product of the other
// factors to M(i, j), in either triangle (on the diagonal, M + M^T doubles
// it, as the second derivative does). A row of M is N vectors.
//
// E's coefficients come in symmetric blocks: for the factors a (E's cubic
// terms) or a <= b (its quartic ones) and the last of them, t, the matrix
// S(c, d) = the coefficient of those factors times q_c q_d over t <= c, d,
// both triangles stored and the diagonal doubled (S'). Then the picks among
// (c, d) give row c of M the row S'(c, :) times half the other factors'
// product, and the picks of one of the other factors with c or d give that
// factor's row S' q times the rest of them. A block row is read as whole
// vectors from column t's on, the columns before t and from r on masked off
// (masks[t * N + v]).

// E's cubic terms into M2 (double precision): for each a, the block over
// b, c >= a: row b gets S'(b, :) q_a / 2, row a gets S' q.
template <int N>
__attribute__((always_inline)) inline void addQuadraticStiffness(int r, const double* q, const double* V,
                                                                 const DoubleMask* masks, double* M2) {
    Doubles* M = reinterpret_cast<Doubles*>(M2);
    for (int a = 0; a < r; a++)
        fromVector<0, N>(a / kDoubleLanes, [&]<int S>() __attribute__((always_inline)) {
            DoubleMask columns[N];
            Doubles even[N] = {}, odd[N] = {};
#pragma GCC unroll 8
            for (int v = S; v < N; v++) columns[v] = masks[a * N + v];
            const double scale = q[a] / 2;
            auto addRow = [&](int b, Doubles(&product)[N]) __attribute__((always_inline)) {
                const Doubles* row = reinterpret_cast<const Doubles*>(V - a);
#pragma GCC unroll 8
                for (int v = S; v < N; v++) {
                    const Doubles x = keep(row[v], columns[v]);
                    product[v] += x * q[b];
                    M[b * N + v] += x * scale;
                }
                V += r - a;
            };
            // Two partial products, so that the additions do not wait on
            // each other.
            int b = a;
            for (; b + 1 < r; b += 2) {
                addRow(b, even);
                addRow(b + 1, odd);
            }
            if (b < r) addRow(b, even);
#pragma GCC unroll 8
            for (int v = S; v < N; v++) M[a * N + v] += even[v] + odd[v];
        });
}

// How many pairs (a, b) of one b the quartic kernel takes together, for
// rows of N vectors: their products stay in registers.
constexpr int pairsTogether(int N) { return kLanes / N; }

// E's quartic terms into M3 (single precision), for one b whose columns
// start in vector S: the blocks of the pairs (a, b), a <= b, over c, d >= b,
// stored so that for each group of pairsTogether(N) pairs and each c the
// pairs' rows of c follow each other. Then both each pair's S' q (summed
// over c) and row c's share, S'(c, :) q_a q_b / 2 summed over the pairs,
// stay in registers. Row a gets S' q q_b, row b gets S' q q_a, and entry
// (b, a) the picks of a and b, q^T S' q / 2, for sixteen a at a time.
template <int S, int N>
__attribute__((always_inline)) inline void addPairsOfB(int r, int b, const float* q, const FloatMask* masks,
                                                       const float*& W, Floats* M) {
    constexpr int T = pairsTogether(N);
    const Floats* Q = reinterpret_cast<const Floats*>(q);
    FloatMask columns[N];
#pragma GCC unroll 8
    for (int v = S; v < N; v++) columns[v] = masks[b * N + v];
    const int length = r - b;
    Floats entries[kLanes] = {};
    for (int first = 0; first <= b; first += T) {
        const int count = std::min(T, b + 1 - first);
        Floats products[T][N] = {};
        for (int c = b; c < r; c++) {
            Floats share[N] = {};
#pragma GCC unroll 16
            for (int k = 0; k < T; k++)
                if (k < count) {
                    const Floats* row = reinterpret_cast<const Floats*>(W - b);
#pragma GCC unroll 8
                    for (int v = S; v < N; v++) {
                        const Floats x = keep(row[v], columns[v]);
                        products[k][v] += x * q[c];
                        share[v] += x * q[first + k];
                    }
                    W += length;
                }
#pragma GCC unroll 8
            for (int v = S; v < N; v++) M[c * N + v] += share[v] * (q[b] / 2);
        }
        Floats rowB[N] = {};
#pragma GCC unroll 16
        for (int k = 0; k < T; k++)
            if (k < count) {
                const int a = first + k;
                Floats all = {};
#pragma GCC unroll 8
                for (int v = S; v < N; v++) {
                    M[a * N + v] += products[k][v] * q[b];
                    rowB[v] += products[k][v] * q[a];
                    all += products[k][v] * Q[v];
                }
                entries[kReversed[a % kLanes]] = all;
                if (a % kLanes == kLanes - 1 || a == b) {
                    M[b * N + a / kLanes] += laneSums(entries) * 0.5f;
                    for (Floats& e : entries) e = Floats{};
                }
            }
#pragma GCC unroll 8
        for (int v = S; v < N; v++) M[b * N + v] += rowB[v];
    }
}

template <int N>
__attribute__((always_inline)) inline void addCubicStiffness(int r, const float* q, const float* W,
                                                             const FloatMask* masks, float* M3) {
    for (int b = 0; b < r; b++)
        fromVector<0, N>(b / kLanes,
                         [&]<int S>() __attribute__((always_inline)) {
                             addPairsOfB<S, N>(r, b, q, masks, W, reinterpret_cast<Floats*>(M3));
                         });
}

template <int N>
__attribute__((always_inline)) inline void addStiffnessOfWidth(int r, const double* q, const float* qSingle,
                                                               const double* V, const float* W,
                                                               const DoubleMask* doubleMasks,
                                                               const FloatMask* floatMasks, double* M2,
                                                               float* M3) {
    std::memset(M2, 0, sizeof(Doubles) * 2 * N * r);
    std::memset(M3, 0, sizeof(Floats) * N * r);
    addQuadraticStiffness<2 * N>(r, q, V, doubleMasks, M2);
    addCubicStiffness<N>(r, qSingle, W, floatMasks, M3);
}

// Rows of `vectors` float vectors, 1 ... 4.
HAPTICSIM_WIDEST_VECTORS
void addStiffness(int vectors, int r, const double* q, const float* qSingle, const double* V, const float* W,
                  const DoubleMask* doubleMasks, const FloatMask* floatMasks, double* M2, float* M3) {
    switch (vectors) {
        case 1:
            return addStiffnessOfWidth<1>(r, q, qSingle, V, W, doubleMasks, floatMasks, M2, M3);
        case 2:
            return addStiffnessOfWidth<2>(r, q, qSingle, V, W, doubleMasks, floatMasks, M2, M3);
        case 3:
            return addStiffnessOfWidth<3>(r, q, qSingle, V, W, doubleMasks, floatMasks, M2, M3);
        default:
            return addStiffnessOfWidth<4>(r, q, qSingle, V, W, doubleMasks, floatMasks, M2, M3);
    }
}

// How many times the sorted tuple u holds u[p], and the rest of it.
int takeOne(const int* u, int n, int p, int* rest) {
    int count = 0, k = 0;
    for (int i = 0; i < n; i++) {
        count += u[i] == u[p];
        if (i != p) rest[k++] = u[i];
    }
    return count;
}

// The coefficient of f_{u[p]} that E's monomial u (sorted, of degree 3 or 4)
// gives, over u[p]'s multiplicity in u.
double perFactor(const CubicPolynomialForces& f, const int* u, int n, int p) {
    int rest[3];
    const int count = takeOne(u, n, p, rest), r = f.r();
    const double c = n == 3 ? f.quadratic()[std::size_t(u[p]) * numPairs(r) + pairIndex(rest[0], rest[1], r)]
                            : f.cubic()[std::size_t(u[p]) * numTriples(r) +
                                        tripleIndex(rest[0], rest[1], rest[2], r)];
    return c / count;
}

// Visits E's monomials of degree n (3 or 4), sorted tuples in order.
template <class Visit>
void forEachMonomial(int r, int n, Visit&& visit) {
    int u[4] = {0, 0, 0, 0};
    while (true) {
        visit(static_cast<const int*>(u));
        int i = n - 1;
        while (i >= 0 && u[i] == r - 1) i--;
        if (i < 0) return;
        u[i]++;
        for (int k = i + 1; k < n; k++) u[k] = u[i];
    }
}

double largest(const std::vector<double>& v) {
    double m = 0;
    for (double x : v) m = std::max(m, std::abs(x));
    return m;
}

constexpr double kGradientTolerance = 1e-9;

// For each column t, a row of `width` lanes with the lanes of columns
// t ... r - 1 set.
template <class Mask>
std::vector<Mask, CacheLineAllocator<Mask>> columnMasks(int r, int width) {
    std::vector<Mask, CacheLineAllocator<Mask>> masks(std::size_t(r) * width);
    for (int t = 0; t < r; t++)
        for (int k = t; k < r; k++) masks[std::size_t(t) * width + k] = -1;
    return masks;
}

}  // namespace

bool GradientPolynomialForceModel::canModel(const CubicPolynomialForces& cubic) {
    return cubic.r() <= kMaxModes && isGradient(cubic);
}

bool GradientPolynomialForceModel::isGradient(const CubicPolynomialForces& cubic) {
    const int r = cubic.r();
    const std::vector<double>& A = cubic.linear();
    const double linearTolerance = kGradientTolerance * largest(A);
    for (int i = 0; i < r; i++)
        for (int j = i + 1; j < r; j++)
            if (std::abs(A[std::size_t(i) * r + j] - A[std::size_t(j) * r + i]) > linearTolerance) return false;
    bool gradient = true;
    for (int n : {3, 4}) {
        const double tolerance = kGradientTolerance * largest(n == 3 ? cubic.quadratic() : cubic.cubic());
        forEachMonomial(r, n, [&](const int* u) {
            const double first = perFactor(cubic, u, n, 0);
            for (int p = 1; p < n; p++)
                if (u[p] != u[p - 1] && std::abs(perFactor(cubic, u, n, p) - first) > tolerance)
                    gradient = false;
        });
    }
    return gradient;
}

GradientPolynomialForceModel::GradientPolynomialForceModel(CubicPolynomialForces& cubic,
                                                           StiffnessPolynomial& stiffness)
    : PolynomialForceModel(cubic, stiffness), width_((cubic.r() + kLanes - 1) / kLanes * kLanes),
      linear_(std::size_t(r()) * width_), doubleMasks_(columnMasks<std::int64_t>(r(), width_)),
      floatMasks_(columnMasks<std::int32_t>(r(), width_)), q_(width_), qSingle_(width_),
      quadraticStiffness_(std::size_t(r()) * width_), cubicStiffness_(std::size_t(r()) * width_) {
    const int n = r();
    if (n > kMaxModes) {
        std::fprintf(stderr, "Error: the gradient force model takes at most %d modes, not %d.\n", kMaxModes, n);
        std::exit(1);
    }
    for (int i = 0; i < n; i++)
        std::copy_n(&cubic.linear()[std::size_t(i) * n], n, &linear_[std::size_t(i) * width_]);
    // The blocks of E's cubic and quartic coefficients (see the kernel).
    auto energy = [&](int a, int b, int c, int d, int degree) {
        const int u[4] = {a, b, std::min(c, d), std::max(c, d)};
        return perFactor(cubic, degree == 3 ? u + 1 : u, degree, 0) * (c == d ? 2 : 1);
    };
    for (int a = 0; a < n; a++)
        for (int c = a; c < n; c++)
            for (int d = a; d < n; d++) cubicEnergy_.push_back(energy(0, a, c, d, 3));
    cubicEnergy_.resize(cubicEnergy_.size() + width_);
    const int together = pairsTogether(width_ / kLanes);
    for (int b = 0; b < n; b++)
        for (int first = 0; first <= b; first += together)
            for (int c = b; c < n; c++)
                for (int a = first; a < std::min(first + together, b + 1); a++)
                    for (int d = b; d < n; d++) quarticEnergy_.push_back(static_cast<float>(energy(a, b, c, d, 4)));
    quarticEnergy_.resize(quarticEnergy_.size() + width_);
}

void GradientPolynomialForceModel::computeForcesAndStiffness(const double* q, double* f, double* K) {
    const int n = r();
    for (int i = 0; i < n; i++) {
        q_[i] = q[i];
        qSingle_[i] = static_cast<float>(q[i]);
    }
    addStiffness(width_ / kLanes, n, q_.data(), qSingle_.data(), cubicEnergy_.data(), quarticEnergy_.data(),
                 reinterpret_cast<const DoubleMask*>(doubleMasks_.data()),
                 reinterpret_cast<const FloatMask*>(floatMasks_.data()), quadraticStiffness_.data(),
                 cubicStiffness_.data());
    // K = A + K2 + K3 with Kn = Mn + Mn^T, A's upper triangle mirrored like
    // the other models'; f = A q + K2 q / 2 + K3 q / 3.
    std::fill_n(f, n, 0.0);
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) {
            const std::size_t ij = std::size_t(i) * width_ + j, ji = std::size_t(j) * width_ + i;
            const double quadratic = quadraticStiffness_[ij] + quadraticStiffness_[ji];
            const double cubic = double(cubicStiffness_[ij]) + double(cubicStiffness_[ji]);
            K[i * n + j] = K[j * n + i] = linear_[ij] + quadratic + cubic;
            const double weight = linear_[ij] + quadratic / 2 + cubic / 3;
            f[i] += weight * q[j];
            if (j != i) f[j] += weight * q[i];
        }
}
