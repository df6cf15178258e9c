#include "reduced/fusedPolynomialForceModel.h"

#include "reduced/polynomialIndex.h"
#include "reduced/vectorDispatch.h"

#include <cstring>

namespace {

constexpr int kWidth = FusedPolynomialForceModel::kBlockWidth;

// A block of force components in double precision is two vectors of eight
// (AVX-512: one register each); in single precision one vector of sixteen.
// Unaligned types; GCC lets a vector of T alias T.
constexpr int kDoubleLanes = 8;
constexpr int kDoubleVectors = kWidth / kDoubleLanes;
typedef double Lanes __attribute__((vector_size(kDoubleLanes * sizeof(double)), aligned(8)));
typedef float Floats __attribute__((vector_size(kWidth * sizeof(float)), aligned(4)));

// The vectors stay inside the clones below, so the calling-convention
// warning about them does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

struct Block {
    Lanes v[kDoubleVectors];
};

// y += x * s over a double block.
__attribute__((always_inline)) inline void addScaled(Lanes* y, const Lanes* x, double s) {
    for (int k = 0; k < kDoubleVectors; k++) y[k] += x[k] * s;
}

// The linear and quadratic terms of one block (double precision).
__attribute__((always_inline)) inline void addLowerTerms(int r, const double* q, const double* A,
                                                         const double* B, double* J, Block& f) {
    auto at = [](const double* p) { return reinterpret_cast<const Lanes*>(p); };
    auto column = [J](int m) { return reinterpret_cast<Lanes*>(J + m * kWidth); };
    for (int m = 0; m < r; m++, A += kWidth) {
        std::memcpy(column(m), A, sizeof(Block));
        addScaled(f.v, at(A), q[m]);
    }
    for (int a = 0; a < r; a++) {
        Block sum = {};
        for (int b = a; b < r; b++, B += kWidth) {
            addScaled(sum.v, at(B), q[b]);
            addScaled(column(b), at(B), q[a]);
        }
        addScaled(column(a), sum.v, 1.0);
        addScaled(f.v, sum.v, q[a]);
    }
}

// The cubic terms of one block (single precision). For each a <= b, the run
// of coefficients of (a, b, c), c >= b: the run's sum over c feeds the
// column of b, and, summed over b, the column of a and f; each coefficient
// also feeds the column of c. Two partial sums (even and odd c) keep the
// additions from waiting on each other.
__attribute__((always_inline)) inline void addCubicTerms(int r, const float* q, const float* C,
                                                         float* J, float* forces) {
    Floats* column = reinterpret_cast<Floats*>(J);
    auto at = [](const float* p) { return reinterpret_cast<const Floats*>(p); };
    Floats f = {};
    for (int a = 0; a < r; a++) {
        Floats columnA = {};
        for (int b = a; b < r; b++) {
            const float qab = q[a] * q[b];
            Floats even = {}, odd = {};
            int c = b;
            for (; c + 1 < r; c += 2, C += 2 * kWidth) {
                const Floats x = *at(C), y = *at(C + kWidth);
                even += x * q[c];
                odd += y * q[c + 1];
                column[c] += x * qab;
                column[c + 1] += y * qab;
            }
            if (c < r) {
                const Floats x = *at(C);
                even += x * q[c];
                column[c] += x * qab;
                C += kWidth;
            }
            const Floats sum = even + odd;
            columnA += sum * q[b];
            column[b] += sum * q[a];
        }
        column[a] += columnA;
        f += columnA * q[a];
    }
    std::memcpy(forces, &f, sizeof f);
}

// One block of force components: f = the polynomial, J(:, m) = df/dq_m,
// the cubic terms apart. The derivative of each monomial is split over the
// variables it contains, so a repeated variable collects its multiplicity
// by itself.
HAPTICSIM_WIDEST_VECTORS
void evaluateBlock(int r, const double* q, const float* qSingle, const double* A, const double* B,
                   const float* C, double* J, float* cubicJ, double* forces, float* cubicForces) {
    Block f = {};
    addLowerTerms(r, q, A, B, J, f);
    std::memcpy(forces, &f, sizeof f);
    std::memset(cubicJ, 0, sizeof(float) * r * kWidth);
    addCubicTerms(r, qSingle, C, cubicJ, cubicForces);
}

#pragma GCC diagnostic pop

// coefficients[l][m] (row length `terms`) into blocks of kWidth components.
template <class Array>
Array regroup(int r, int terms, const double* coefficients, int numBlocks) {
    Array out(std::size_t(numBlocks) * terms * kWidth);
    for (int l = 0; l < r; l++)
        for (int m = 0; m < terms; m++)
            out[(std::size_t(l / kWidth) * terms + m) * kWidth + l % kWidth] =
                static_cast<typename Array::value_type>(coefficients[std::size_t(l) * terms + m]);
    return out;
}

}  // namespace

FusedPolynomialForceModel::FusedPolynomialForceModel(CubicPolynomialForces& cubic,
                                                     StiffnessPolynomial& stiffness)
    : PolynomialForceModel(cubic, stiffness), numBlocks_((cubic.r() + kWidth - 1) / kWidth),
      linear_(regroup<Array<double>>(r(), r(), cubic.linear().data(), numBlocks_)),
      quadratic_(regroup<Array<double>>(r(), numPairs(r()), cubic.quadratic().data(), numBlocks_)),
      cubic_(regroup<Array<float>>(r(), numTriples(r()), cubic.cubic().data(), numBlocks_)),
      jacobian_(std::size_t(numBlocks_) * r() * kWidth),
      cubicJacobian_(std::size_t(numBlocks_) * r() * kWidth),
      forces_(std::size_t(numBlocks_) * kWidth), cubicForces_(std::size_t(numBlocks_) * kWidth),
      qSingle_(r()) {}

void FusedPolynomialForceModel::computeForcesAndStiffness(const double* q, double* f, double* K) {
    const int n = r();
    for (int i = 0; i < n; i++) qSingle_[i] = static_cast<float>(q[i]);
    for (int block = 0; block < numBlocks_; block++) {
        const std::size_t columns = std::size_t(block) * n * kWidth;
        evaluateBlock(n, q, qSingle_.data(), &linear_[columns],
                      &quadratic_[std::size_t(block) * numPairs(n) * kWidth],
                      &cubic_[std::size_t(block) * numTriples(n) * kWidth], &jacobian_[columns],
                      &cubicJacobian_[columns], &forces_[block * kWidth], &cubicForces_[block * kWidth]);
    }
    for (int i = 0; i < n; i++) f[i] = forces_[i] + double(cubicForces_[i]);
    // Like the stiffness polynomial: entry (i, j), i <= j, is df_i/dq_j,
    // mirrored into the lower triangle.
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) {
            const std::size_t e = (std::size_t(i / kWidth) * n + j) * kWidth + i % kWidth;
            K[i * n + j] = K[j * n + i] = jacobian_[e] + double(cubicJacobian_[e]);
        }
}
