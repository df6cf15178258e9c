#include "reduced/fusedPolynomialForceModel.h"

#include "reduced/polynomialIndex.h"

#include <cstring>

namespace {

constexpr int kWidth = FusedPolynomialForceModel::kBlockWidth;

// A block of force components is handled as kVectors independent 4-wide
// vectors, so the running sums form independent dependency chains.
constexpr int kLanes = 4;
constexpr int kVectors = kWidth / kLanes;
// Unaligned; GCC lets a vector of doubles alias doubles.
typedef double Lanes __attribute__((vector_size(kLanes * sizeof(double)), aligned(8)));

// The vectors stay inside the clones below, so the calling-convention
// warning about them does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

struct Block {
    Lanes v[kVectors];
};

// y += x * s over the block.
__attribute__((always_inline)) inline void addScaled(Lanes* y, const Lanes* x, double s) {
#pragma GCC unroll 8
    for (int k = 0; k < kVectors; k++) y[k] += x[k] * s;
}

// The resolver that picks a clone runs while the program is being
// relocated, before ThreadSanitizer's runtime is up, and crashes there when
// instrumented: that build keeps the portable version only.
#if defined(__SANITIZE_THREAD__)
#define VECTOR_CLONES
#else
#define VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif

// One block of force components: f = the polynomial, J(:, m) = df/dq_m.
// The derivative of each monomial is split over the variables it contains,
// so a repeated variable collects its multiplicity by itself.
VECTOR_CLONES
void evaluateBlock(int r, const double* q, const double* A, const double* B, const double* C,
                   double* J, double* forces) {
    auto at = [](const double* p) { return reinterpret_cast<const Lanes*>(p); };
    auto column = [J](int m) { return reinterpret_cast<Lanes*>(J + m * kWidth); };
    Block f = {};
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
    for (int a = 0; a < r; a++)
        for (int b = a; b < r; b++) {
            const double qab = q[a] * q[b];
            Block sum = {};
            for (int c = b; c < r; c++, C += kWidth) {
                addScaled(sum.v, at(C), q[c]);
                addScaled(column(c), at(C), qab);
            }
            addScaled(column(a), sum.v, q[b]);
            addScaled(column(b), sum.v, q[a]);
            addScaled(f.v, sum.v, qab);
        }
    std::memcpy(forces, &f, sizeof f);
}

#pragma GCC diagnostic pop

// coefficients[l][m] (row length `terms`) into blocks of kWidth components.
std::vector<double> regroup(int r, int terms, const double* coefficients, int numBlocks) {
    std::vector<double> out(std::size_t(numBlocks) * terms * kWidth);
    for (int l = 0; l < r; l++)
        for (int m = 0; m < terms; m++)
            out[(std::size_t(l / kWidth) * terms + m) * kWidth + l % kWidth] =
                coefficients[std::size_t(l) * terms + m];
    return out;
}

}  // namespace

FusedPolynomialForceModel::FusedPolynomialForceModel(CubicPolynomialForces& cubic,
                                                     StiffnessPolynomial& stiffness)
    : PolynomialForceModel(cubic, stiffness), numBlocks_((cubic.r() + kWidth - 1) / kWidth),
      linear_(regroup(r(), r(), cubic.linear().data(), numBlocks_)),
      quadratic_(regroup(r(), numPairs(r()), cubic.quadratic().data(), numBlocks_)),
      cubic_(regroup(r(), numTriples(r()), cubic.cubic().data(), numBlocks_)),
      jacobian_(std::size_t(numBlocks_) * r() * kWidth), forces_(std::size_t(numBlocks_) * kWidth) {}

void FusedPolynomialForceModel::computeForcesAndStiffness(const double* q, double* f, double* K) {
    const int n = r();
    for (int block = 0; block < numBlocks_; block++)
        evaluateBlock(n, q, &linear_[std::size_t(block) * n * kWidth],
                      &quadratic_[std::size_t(block) * numPairs(n) * kWidth],
                      &cubic_[std::size_t(block) * numTriples(n) * kWidth],
                      &jacobian_[std::size_t(block) * n * kWidth], &forces_[block * kWidth]);
    std::memcpy(f, forces_.data(), sizeof(double) * n);
    // Like the stiffness polynomial: entry (i, j), i <= j, is df_i/dq_j,
    // mirrored into the lower triangle.
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++)
            K[i * n + j] = K[j * n + i] =
                jacobian_[(std::size_t(i / kWidth) * n + j) * kWidth + i % kWidth];
}
